#include "device/replaceable_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

// Counts the batched read, which a device answers from one folder handle; the plain
// per-item fallback would reach attributesOfItem instead.
class CountingFileSystem final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  std::vector<ItemContents> contentsOfItemsInDirectory(const std::string& folder,
                                                       const std::vector<std::string>& names,
                                                       std::uint64_t limit) override {
    ++batchedReads;
    return FileSystemWrapper::contentsOfItemsInDirectory(folder, names, limit);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    ++singleLooks;
    return FileSystemWrapper::attributesOfItem(path);
  }

  int batchedReads = 0;
  int singleLooks = 0;
};

class ReplaceableSessionTest : public ::testing::Test {
 protected:
  ReplaceableSessionTest() {
    std::filesystem::create_directories(root_ / "Applications/A.app");
    std::ofstream(root_ / "Applications/A.app/Info.plist") << "<plist/>";
  }
  ~ReplaceableSessionTest() override { std::filesystem::remove_all(root_); }

  std::shared_ptr<CountingFileSystem> counting() const {
    return std::make_shared<CountingFileSystem>(makeDeviceFileSystem(root_.string()));
  }

  const std::filesystem::path root_ =
      std::filesystem::temp_directory_path() /
      ("velmora-session-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
};

TEST_F(ReplaceableSessionTest, EveryCallReachesTheSessionInPlaceAsItsOwnKind) {
  const auto first = counting();
  ReplaceableSession session(Device{first, nullptr, "first"}, nullptr);
  const auto read = session.fileSystem().contentsOfItemsInDirectory("/Applications",
                                                                    {"A.app/Info.plist"}, 1 << 20);
  ASSERT_EQ(read.size(), 1u);
  ASSERT_TRUE(read[0].attributes.ok()) << read[0].attributes.status().message();
  EXPECT_EQ(read[0].bytes, "<plist/>");
  // A batched read that became one look per item would cost a walk from the root per file.
  EXPECT_EQ(first->batchedReads, 1);
  EXPECT_EQ(first->singleLooks, 0);

  const auto second = counting();
  session.replace(Device{second, nullptr, "second"}, nullptr);
  EXPECT_TRUE(session.fileSystem().attributesOfItem("/Applications").ok());
  EXPECT_EQ(second->singleLooks, 1);
  EXPECT_EQ(first->singleLooks, 0);
}

}  // namespace
}  // namespace velmora
