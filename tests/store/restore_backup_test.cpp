#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "property_list_fixtures.h"
#include "store/backup_preview.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kLayoutName;
using testing::kStack;
using testing::kStackName;

constexpr const char* kSafety = "BACKUP_Mar 03th 09:05.07.vlmr";

class RestoreBackupTest : public testing::StoreTest {
 protected:
  RestoreBackupTest() {
    device.write(inRoot("Old.vlmr/") + kLayoutName, "layout old");
    device.write(inRoot("Old.vlmr/") + kStackName, "stack old");
    device.write(inRoot("Home.vlmr/") + kLayoutName, "layout home");
  }

  std::set<std::string> preferences() const { return namesIn("/var/mobile/Library/Preferences"); }
  std::set<std::string> bothLiveFiles() const { return {kLayoutName, kStackName}; }
};

TEST_F(RestoreBackupTest, AllReplacesBothAndTheSafetyFolderBringsThemBack) {
  const RestoreBackupResult result = store->restoreBackup("Old.vlmr");
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_TRUE(result.replaced);
  EXPECT_EQ(result.safetyFolderPath, inRoot(kSafety));
  EXPECT_EQ(device.read(kLayout), "layout old");
  EXPECT_EQ(device.read(kStack), "stack old");
  EXPECT_EQ(device.read(inRoot(kSafety) + "/" + kLayoutName), "layout v1");
  EXPECT_EQ(device.read(inRoot(kSafety) + "/" + kStackName), "stack v1");
  EXPECT_EQ(preferences(), bothLiveFiles());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Backing Up Current Settings", "Backup Path = " + inRoot(kSafety),
                             "Replacing SpringBoard", "Replacing Stack Entries"}));
  EXPECT_EQ(namesIn(testing::kRoot),
            (std::set<std::string>{".last-restore", "Old.vlmr", "Home.vlmr", kSafety}));

  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(store->restoreBackup(kSafety).status.ok());
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(device.read(inRoot("BACKUP_Mar 03th 09:05.08.vlmr/") + kLayoutName), "layout old");
}

TEST_F(RestoreBackupTest, AHomeScreenBackupReplacesTheLayoutFileOnly) {
  const RestoreBackupResult result = store->restoreBackup("Home.vlmr");
  ASSERT_EQ(result.replacedFiles, std::vector<const LiveFile*>{&kLayoutFile});
  EXPECT_EQ(device.read(kLayout), "layout home");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(namesIn(inRoot(kSafety)), std::set<std::string>{kLayoutName});
  EXPECT_EQ(log.lines().back(), "Replacing SpringBoard");
}

TEST_F(RestoreBackupTest, TwoRestoresInOneSecondEachGetTheirOwnSafetyFolder) {
  ASSERT_TRUE(store->restoreBackup("Home.vlmr").status.ok());
  ASSERT_TRUE(store->restoreBackup("Old.vlmr").status.ok());
  EXPECT_EQ(device.read(inRoot(kSafety) + "/" + kLayoutName), "layout v1");
  EXPECT_EQ(device.read(inRoot("BACKUP_Mar 03th 09:05.07 2.vlmr/") + kLayoutName), "layout home");
}

// A backup that cannot be restored as a whole changes nothing at all and says why.
TEST_F(RestoreBackupTest, RefusalsChangeNothing) {
  device.makeFolders(inRoot("Empty.vlmr"));
  device.makeFolders(inRoot("Odd.vlmr/") + kLayoutName);
  std::filesystem::create_symlink("Loop.vlmr", device.host(inRoot("Loop.vlmr")));
  device.write(inRoot("Plain.vlmr"), "a file");
  for (const char* entry : {"Empty.vlmr", "Gone.vlmr", "Odd.vlmr", "Loop.vlmr", "Plain.vlmr"}) {
    log.clear();
    const RestoreBackupResult result = store->restoreBackup(entry);
    EXPECT_FALSE(result.status.ok()) << entry;
    EXPECT_FALSE(result.replaced) << entry;
    EXPECT_EQ(log.lines().size(), 1u) << entry;
    EXPECT_EQ(log.lines()[0].rfind("Restore failed: ", 0), 0u) << log.lines()[0];
  }
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_FALSE(device.exists(inRoot(kSafety)));
  EXPECT_EQ(preferences(), bothLiveFiles());
}

TEST_F(RestoreBackupTest, AMissingLiveFileIsCreatedWithoutASafetyCopy) {
  std::filesystem::remove(device.host(kStack));
  const RestoreBackupResult result = store->restoreBackup("Old.vlmr");
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_EQ(device.read(kStack), "stack old");
  EXPECT_EQ(namesIn(inRoot(kSafety)), std::set<std::string>{kLayoutName});
  struct stat info {};
  ASSERT_EQ(::stat(device.host(kStack).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// The home-screen process runs as the handset's user and must still own its preferences.
TEST_F(RestoreBackupTest, TheReplacedFilesOwnerGroupAndModeAreKept) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(device.host(kLayout).c_str(), 501, 501), 0);
  }
  ASSERT_EQ(::chmod(device.host(kLayout).c_str(), 0600), 0);
  struct stat before {};
  ASSERT_EQ(::stat(device.host(kLayout).c_str(), &before), 0);
  ASSERT_TRUE(store->restoreBackup("Home.vlmr").status.ok());
  struct stat after {};
  ASSERT_EQ(::stat(device.host(kLayout).c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(after.st_uid, 501u);
  }
}

// Fails the rename of the stack file over its live path once: the layout, already replaced, is put
// back from the safety folder, which then goes, since it holds what is live again.
class FailingStackRename final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    if (destination == kStack && replace && !failed) {
      failed = true;
      return Status::IOError("rename", "failed by the test");
    }
    return FileSystemWrapper::renameItem(source, destination, replace);
  }
  bool failed = false;
};

TEST_F(RestoreBackupTest, ASecondReplacementThatFailsPutsTheFirstBack) {
  makeStore(std::make_shared<FailingStackRename>(device.fileSystem()));
  const RestoreBackupResult result = store->restoreBackup("Old.vlmr");
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.replaced);
  EXPECT_NE(result.status.message().find("put back"), std::string::npos);
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(preferences(), bothLiveFiles());
  EXPECT_EQ(namesIn(testing::kRoot), (std::set<std::string>{"Old.vlmr", "Home.vlmr"}));
}

// Saving the live layout fails, and so does every look at it afterwards: the old layout must
// survive somewhere, so it is not replaced.
class SaveAndLookFail final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    if (path == kLayout) {
      return Status::IOError("read " + path, "No space left on device");
    }
    return FileSystemWrapper::openForReading(path);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    if (path == kLayout && ++looks > 1) {
      return Status::IOError("stat " + path, "I/O error");
    }
    return FileSystemWrapper::attributesOfItem(path);
  }
  int looks = 0;
};

TEST_F(RestoreBackupTest, TwoFaultsAtOnceNeverLoseTheOldLayout) {
  makeStore(std::make_shared<SaveAndLookFail>(device.fileSystem()));
  const RestoreBackupResult result = store->restoreBackup("Old.vlmr");
  EXPECT_FALSE(result.status.ok());
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
}

// Counts, for each path, the calls that look it up and the opened files whose bytes are read.
class CountingFileSystem final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    ++lookups[path];
    return FileSystemWrapper::attributesOfItem(path);
  }
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    ++lookups[path];
    auto file = FileSystemWrapper::openForReading(path);
    if (!file.ok()) return file;
    return std::unique_ptr<ReadableFile>(std::make_unique<Counted>(std::move(*file), reads[path]));
  }

  std::map<std::string, int> lookups;
  std::map<std::string, int> reads;

 private:
  class Counted final : public ReadableFile {
   public:
    Counted(std::unique_ptr<ReadableFile> file, int& reads)
        : file_(std::move(file)), reads_(reads) {}
    StatusOr<std::size_t> read(char* buffer, std::size_t size) override {
      if (!read_) ++reads_;
      read_ = true;
      return file_->read(buffer, size);
    }
    const FileAttributes& attributes() const override { return file_->attributes(); }

   private:
    std::unique_ptr<ReadableFile> file_;
    int& reads_;
    bool read_ = false;
  };
};

// The caller's check and the store's own share one reading of the backup's layout, and each
// live file is looked up once to be planned and once to be saved.
TEST_F(RestoreBackupTest, ARestoreReadsEachFileOnceForItsChecks) {
  device.write(inRoot("Old.vlmr/") + kLayoutName,
               testing::layoutXml("<key>iconLists</key><array>" +
                                  testing::stringArray({"com.aaa"}) + "</array>"));
  const auto counting = std::make_shared<CountingFileSystem>(device.fileSystem());
  makeStore(counting);
  std::optional<LayoutState> vetted;
  const RestoreBackupResult result =
      store->restoreBackup("Old.vlmr", {.vet = [&](const Entry&, const BackupPreview& preview) {
                             vetted = preview.layout.state;
                             return Status::OK();
                           }});
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_EQ(vetted, LayoutState::kRecognised);
  // Once for the checks, once for the copy put in place.
  EXPECT_EQ(counting->reads[inRoot("Old.vlmr/") + kLayoutName], 2);
  EXPECT_EQ(counting->reads[inRoot("Old.vlmr/") + kStackName], 2);
  EXPECT_EQ(counting->lookups[kLayout], 2);
  EXPECT_EQ(counting->lookups[kStack], 2);
}

}  // namespace
}  // namespace velmora
