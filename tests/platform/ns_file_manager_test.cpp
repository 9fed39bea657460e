#include "platform/ns_file_manager.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/temporary_device_root.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct NormalizeCase {
  const char* path;
  const char* normalized;  // null: refused
};

class HandsetPaths : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(HandsetPaths, AreCheckedAndNormalised) {
  const auto result = normalizeHandsetPath(GetParam().path);
  if (GetParam().normalized) {
    ASSERT_TRUE(result.ok()) << result.status().toString();
    EXPECT_EQ(result.value(), GetParam().normalized);
  } else {
    EXPECT_TRUE(result.status().isInvalidArgument());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandsetPaths,
    ::testing::Values(NormalizeCase{"/var/mobile/Library/Velmora/", "/var/mobile/Library/Velmora"},
                      NormalizeCase{"//var/./mobile//x", "/var/mobile/x"}, NormalizeCase{"/", "/"},
                      NormalizeCase{"/a/..b/c..", "/a/..b/c.."},
                      NormalizeCase{"/var/../etc", nullptr}, NormalizeCase{"/..", nullptr},
                      NormalizeCase{"/a/b/..", nullptr}, NormalizeCase{"var/mobile", nullptr},
                      NormalizeCase{"", nullptr}));

TEST(HandsetPath, WithANulCharacterIsRefused) {
  EXPECT_TRUE(normalizeHandsetPath(std::string("/a\0b", 4)).status().isInvalidArgument());
}

class FileManagerTest : public ::testing::Test {
 protected:
  testing::TemporaryDeviceRoot device;
  NSFileManager files{*device.fileSystem()};
};

TEST_F(FileManagerTest, ListingIsTheFileSystemsOrderWithHiddenEntries) {
  for (const char* name : {"b", ".hidden", "a.vlmr", "c", "z", "m.vlmr"}) {
    device.write(std::string("/dir/") + name, "x");
  }
  device.makeFolders("/dir/sub");
  std::vector<std::string> expected;
  for (const auto& entry : fs::directory_iterator(device.host("/dir"))) {
    expected.push_back(entry.path().filename().string());
  }
  const auto listed = files.directoryContentsAtPath("/dir/");
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value(), expected);
  EXPECT_EQ(listed.value().size(), 7u);

  EXPECT_TRUE(files.directoryContentsAtPath("/nothing").status().isNotFound());
}

TEST_F(FileManagerTest, CreateMakesOneLevelAndKeepsAnExistingFolder) {
  EXPECT_TRUE(files.createDirectoryAtPath("/var/mobile/Library").isNotFound());
  EXPECT_FALSE(device.exists("/var"));

  device.write("/var/mobile/Library/Velmora/keep.vlmr/file", "kept");
  EXPECT_TRUE(files.createDirectoryAtPath("/var/mobile/Library/Velmora/").isAlreadyExists());
  EXPECT_EQ(device.read("/var/mobile/Library/Velmora/keep.vlmr/file"), "kept");

  EXPECT_TRUE(files.createDirectoryAtPath("/var/mobile/Library/new").ok());
  EXPECT_TRUE(fs::is_directory(device.host("/var/mobile/Library/new")));
  EXPECT_TRUE(files.fileExistsAtPath("/var/mobile/Library/new"));
}

TEST_F(FileManagerTest, CopyNeverOverwritesAndCopiesFoldersWhole) {
  device.write("/src/file", "new");
  device.write("/dst/file", "old");
  EXPECT_TRUE(files.copyItemAtPath("/src/file", "/dst/file").isAlreadyExists());
  EXPECT_EQ(device.read("/dst/file"), "old");
  EXPECT_TRUE(files.copyItemAtPath("/src/missing", "/dst/other").isNotFound());
  EXPECT_FALSE(device.exists("/dst/other"));
  EXPECT_TRUE(files.copyItemAtPath("/src/file", "/nowhere/file").isNotFound());
  EXPECT_FALSE(device.exists("/nowhere"));

  device.write("/src/tree/a", "A");
  device.write("/src/tree/deep/b", "B");
  ASSERT_TRUE(files.copyItemAtPath("/src/tree", "/dst/tree").ok());
  EXPECT_EQ(device.read("/dst/tree/a"), "A");
  EXPECT_EQ(device.read("/dst/tree/deep/b"), "B");
  EXPECT_EQ(device.read("/src/tree/a"), "A");
}

TEST_F(FileManagerTest, CopyOfALargeFileIsExact) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
  device.write("/big", bytes);
  ASSERT_TRUE(files.copyItemAtPath("/big", "/big copy").ok());
  EXPECT_EQ(device.read("/big copy"), bytes);
  const auto same = files.contentsEqualAtPath("/big", "/big copy");
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(same.value());
  device.write("/big copy", bytes.substr(0, bytes.size() - 1) + "!");
  EXPECT_FALSE(files.contentsEqualAtPath("/big", "/big copy").value());
  EXPECT_TRUE(files.contentsEqualAtPath("/big", "/missing").status().isNotFound());
}

TEST_F(FileManagerTest, MoveNeverOverwrites) {
  device.write("/a.vlmr/f", "a");
  device.write("/b.vlmr/f", "b");
  EXPECT_TRUE(files.moveItemAtPath("/a.vlmr", "/b.vlmr").isAlreadyExists());
  EXPECT_EQ(device.read("/a.vlmr/f"), "a");
  EXPECT_EQ(device.read("/b.vlmr/f"), "b");
  EXPECT_TRUE(files.moveItemAtPath("/a.vlmr", "/a.vlmr").isAlreadyExists());
  EXPECT_TRUE(files.moveItemAtPath("/gone", "/c.vlmr").isNotFound());
  ASSERT_TRUE(files.moveItemAtPath("/a.vlmr", "/c.vlmr").ok());
  EXPECT_EQ(device.read("/c.vlmr/f"), "a");
  EXPECT_FALSE(device.exists("/a.vlmr"));
}

TEST_F(FileManagerTest, ReplaceRenamesOverTheOldFile) {
  device.write("/live", "old");
  device.write("/live.new", "new");
  ASSERT_TRUE(files.replaceItemAtPath("/live", "/live.new").ok());
  EXPECT_EQ(device.read("/live"), "new");
  EXPECT_FALSE(device.exists("/live.new"));
  EXPECT_TRUE(files.replaceItemAtPath("/live", "/live.new").isNotFound());
  EXPECT_EQ(device.read("/live"), "new");
}

TEST_F(FileManagerTest, RemoveTakesAFolderWithEverythingInIt) {
  device.write("/x.vlmr/a", "1");
  device.write("/x.vlmr/sub/b", "2");
  ASSERT_TRUE(files.removeItemAtPath("/x.vlmr").ok());
  EXPECT_FALSE(device.exists("/x.vlmr"));
  EXPECT_TRUE(files.removeItemAtPath("/x.vlmr").isNotFound());
}

TEST_F(FileManagerTest, CreateFileNeverOverwritesAndReadsBack) {
  const std::string bytes("bytes\0more", 10);
  ASSERT_TRUE(files.createFileAtPath("/f", bytes).ok());
  EXPECT_TRUE(files.createFileAtPath("/f", "other").isAlreadyExists());
  EXPECT_EQ(files.contentsAtPath("/f").value(), bytes);
  EXPECT_TRUE(files.isReadableFileAtPath("/f"));
  EXPECT_FALSE(files.isReadableFileAtPath("/missing"));
  EXPECT_FALSE(files.isReadableFileAtPath("/"));
  EXPECT_TRUE(files.contentsAtPath("/missing").status().isNotFound());
}

// A buffer used again holds exactly the last file read, whether it was longer or shorter.
TEST_F(FileManagerTest, ContentsReadIntoABufferUsedAgainAreTheLastFilesAlone) {
  device.write("/long", std::string(300 * 1024, 'x'));
  device.write("/short", "short");
  device.write("/empty", "");
  std::string buffer;
  for (const char* path : {"/long", "/short", "/empty", "/long"}) {
    ASSERT_TRUE(files.contentsAtPath(path, 1 << 20, buffer).ok()) << path;
    EXPECT_EQ(buffer, device.read(path)) << path;
  }
  EXPECT_TRUE(files.contentsAtPath("/long", 1024, buffer).isInvalidArgument());
}

TEST_F(FileManagerTest, AttributesGiveTypeSizeAndTime) {
  device.write("/f", "12345");
  const auto attributes = files.attributesOfItemAtPath("/f");
  ASSERT_TRUE(attributes.ok());
  EXPECT_EQ(attributes.value().type, FileType::kRegular);
  EXPECT_EQ(attributes.value().size, 5u);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  EXPECT_LT(std::abs(now - attributes->modificationTime.seconds), 60);
  EXPECT_EQ(files.attributesOfItemAtPath("/").value().type, FileType::kDirectory);
}

// Every way out of the root: "..", absolute and relative links, a link as the last component.
TEST_F(FileManagerTest, NothingOutsideTheRootIsTouched) {
  const fs::path outsideFile = device.outside() / "file";
  std::ofstream(outsideFile) << "precious";
  fs::create_directories(device.outside() / "folder");
  std::ofstream(device.outside() / "folder" / "inner") << "inner";
  device.makeFolders("/var/mobile/Library/Velmora");
  fs::create_symlink(device.outside(), device.host("/abs"));
  fs::create_symlink("../../../outside", device.host("/var/mobile/rel"));
  fs::create_symlink(device.outside() / "folder",
                     device.host("/var/mobile/Library/Velmora/z.vlmr"));
  const std::string before = device.outsideSnapshot();

  EXPECT_TRUE(files.removeItemAtPath("/../outside/file").isInvalidArgument());
  EXPECT_TRUE(files.createFileAtPath("/var/../../outside/new", "x").isInvalidArgument());
  files.createDirectoryAtPath("/abs/made").ignore();
  files.createFileAtPath("/abs/file2", "x").ignore();
  files.copyItemAtPath("/var/mobile/rel/file", "/copied").ignore();
  files.createFileAtPath("/var/mobile/rel/written", "x").ignore();
  files.removeItemAtPath("/abs/file").ignore();
  files.removeItemAtPath("/var/mobile/rel/folder").ignore();
  files.moveItemAtPath("/var/mobile/rel/file", "/moved").ignore();
  files.replaceItemAtPath("/abs/file", "/copied").ignore();
  EXPECT_EQ(device.outsideSnapshot(), before);
  // Links resolve as if the root were "/": what they reach lies inside the root.
  EXPECT_FALSE(files.fileExistsAtPath("/copied"));
  EXPECT_TRUE(files.directoryContentsAtPath("/abs").status().isNotFound());

  ASSERT_TRUE(files.removeItemAtPath("/var/mobile/Library/Velmora/z.vlmr").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(device.host("/var/mobile/Library/Velmora/z.vlmr"))));
  EXPECT_EQ(device.outsideSnapshot(), before);
}

TEST_F(FileManagerTest, LinksInsideTheRootAreFollowedThere) {
  device.write("/private/var/mobile/data", "d");
  fs::create_symlink("/private/var", device.host("/var"));
  EXPECT_EQ(files.contentsAtPath("/var/mobile/data").value(), "d");
  EXPECT_EQ(files.directoryContentsAtPath("/var/mobile").value(), std::vector<std::string>{"data"});
  ASSERT_TRUE(files.createDirectoryAtPath("/var/mobile/Velmora").ok());
  EXPECT_TRUE(fs::is_directory(device.host("/private/var/mobile/Velmora")));
  EXPECT_EQ(files.attributesOfItemAtPath("/var").value().type, FileType::kSymbolicLink);
  fs::create_symlink("loop", device.host("/loop"));
  EXPECT_TRUE(files.contentsAtPath("/loop").status().isIOError());
}

TEST_F(FileManagerTest, ALockIsHeldUntilItsHolderGoes) {
  auto first = device.fileSystem()->lockFile("/lock");
  ASSERT_TRUE(first.ok()) << first.status().toString();
  // A second holder, as another run would be: the lock is the file, not the process.
  EXPECT_TRUE(device.fileSystem()->lockFile("/lock").status().isBusy());
  first = Status::NotFound("released", "by the test");
  EXPECT_TRUE(device.fileSystem()->lockFile("/lock").ok());
}

TEST_F(FileManagerTest, ANewFileTakesTheAskedPermissionsAndMessagesNameTheRealPath) {
  ASSERT_TRUE(files.createFileAtPath("/private", "x", {0600, {}, {}}).ok());
  EXPECT_EQ(files.attributesOfItemAtPath("/private")->permissions, 0600u);
  const Status missing = files.createFileAtPath("/no/such/file", "x");
  EXPECT_TRUE(missing.isNotFound());
  EXPECT_NE(missing.message().find("/no/such/file (" + device.root().string() + "/no/such/file)"),
            std::string::npos)
      << missing.message();
}

TEST_F(FileManagerTest, FoldersAreMadeWithTheirParents) {
  ASSERT_TRUE(files.createDirectoryWithIntermediates("/var/mobile/Library/Velmora").ok());
  EXPECT_TRUE(fs::is_directory(device.host("/var/mobile/Library/Velmora")));
  EXPECT_TRUE(files.createDirectoryWithIntermediates("/var/mobile/Library/Velmora").ok());
  device.write("/file", "x");
  EXPECT_FALSE(files.createDirectoryWithIntermediates("/file/sub").ok());
}

// The wrapper forwards everything; overriding one call breaks only that call.
class FailingCreation final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership&) override {
    return Status::IOError("write " + path, "no space left");
  }
};

TEST_F(FileManagerTest, AWrapperBreaksOnlyTheCallItOverrides) {
  FailingCreation failing(device.fileSystem());
  NSFileManager broken(failing);
  device.write("/f", "x");
  EXPECT_TRUE(broken.copyItemAtPath("/f", "/g").isIOError());
  EXPECT_FALSE(device.exists("/g"));
  EXPECT_TRUE(broken.moveItemAtPath("/f", "/g").ok());
  EXPECT_EQ(device.read("/g"), "x");
  EXPECT_TRUE(broken.copyItemAtPath("/../g", "/h").isInvalidArgument());
}

}  // namespace
}  // namespace velmora
