#include <gmock/gmock.h>

#include "archive/archive_check.h"
#include "archive_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

class VerifyTest : public ArchiveTest {
 protected:
  VerifyTest() {
    addTwoBackups();
    EXPECT_TRUE(pull().status.ok());
  }
  std::filesystem::path backups() const { return archiveFolder() / "var/mobile/Library/Velmora"; }
  VerifyResult verify() {
    HandsetArchive archive(archiveFileSystem(), "phone", "", clock);
    return verifyArchive(archive);
  }
};

TEST_F(VerifyTest, AWholeArchivePasses) {
  const VerifyResult result = verify();
  EXPECT_TRUE(result.status.ok());
  EXPECT_TRUE(result.problems.empty());
  EXPECT_EQ(result.backups, 2u);
  EXPECT_EQ(result.files, 5u);
}

struct Damage {
  const char* what;
  std::function<void(const std::filesystem::path& backups, const std::filesystem::path& archive)>
      apply;
  const char* entry;
  const char* file;
  const char* reason;
};

TEST_F(VerifyTest, NamesEachDamagedMissingOrUnlistedFile) {
  const Damage damages[] = {
      {"a flipped byte",
       [](const auto& backups, const auto&) {
         std::fstream file(backups / "Newer.vlmr/Wallpaper.png",
                           std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(3);
         file.put('G' ^ 1);
       },
       "Newer.vlmr", "Wallpaper.png", "SHA-256 differs"},
      {"a shorter file",
       [](const auto& backups, const auto&) {
         std::filesystem::resize_file(backups / "Before.vlmr/com.apple.springboard.plist", 3);
       },
       "Before.vlmr", "com.apple.springboard.plist", "holds 3 bytes, the manifest says 10"},
      {"a missing file",
       [](const auto& backups, const auto&) {
         std::filesystem::remove(backups / "Newer.vlmr/IconState.plist");
       },
       "Newer.vlmr", "IconState.plist", "missing"},
      {"a file added",
       [](const auto& backups, const auto&) {
         std::ofstream(backups / "Before.vlmr/extra") << "x";
       },
       "Before.vlmr", "extra", "not in the manifest"},
      {"a missing folder",
       [](const auto& backups, const auto&) {
         std::filesystem::remove_all(backups / "Newer.vlmr");
       },
       "Newer.vlmr", "", "missing: its manifest lists 3 files"},
      {"a missing manifest",
       [](const auto&, const auto& archive) {
         std::filesystem::remove(archive / "manifests/Before.vlmr");
       },
       "Before.vlmr", "", "no manifest"},
  };
  for (const Damage& damage : damages) {
    std::filesystem::remove_all(archiveFolder());
    std::filesystem::create_directories(archiveFolder());
    ASSERT_TRUE(pull().status.ok());
    damage.apply(backups(), archiveFolder());
    const VerifyResult result = verify();
    ASSERT_EQ(result.problems.size(), 1u) << damage.what;
    EXPECT_EQ(result.problems[0].entry, damage.entry) << damage.what;
    EXPECT_EQ(result.problems[0].file, damage.file) << damage.what;
    EXPECT_THAT(result.problems[0].reason, HasSubstr(damage.reason)) << damage.what;
  }
}

}  // namespace
}  // namespace velmora::testing
