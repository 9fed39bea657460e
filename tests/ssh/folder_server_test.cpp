#include <gtest/gtest.h>

#include <filesystem>

#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

// The login owns the files here, so each folder written in has a server of its own that was
// started inside it; these cases change a folder under such a server between two writes.
class FolderServerTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    StatusOr<SshDevice> device = connect();
    ASSERT_TRUE(device.ok()) << device.status().toString();
    fs = device->device.fileSystem;
    std::filesystem::create_directory(host("d"));
    ASSERT_TRUE(write("/d/first").ok());
  }

  std::filesystem::path host(const std::string& relative) const {
    return server.deviceRoot() / relative;
  }
  Status write(const std::string& path) {
    StatusOr<std::unique_ptr<WritableFile>> file = fs->createFile(path, {});
    if (!file.ok()) return file.status();
    if (Status appended = (*file)->append("bytes"); !appended.ok()) return appended;
    return (*file)->close();
  }

  std::shared_ptr<FileSystem> fs;
};

// Whether its server was started for a write or ahead of writes foretold, and whether it
// was last used to write or to sync, a folder swapped for a link is neither written through
// nor taken as synced.
TEST_F(FolderServerTest, AFolderSwappedForALinkIsNotWrittenThrough) {
  std::filesystem::create_directory(host("e"));
  std::filesystem::copy_file(host("d/first"), host("e/first"));
  fs->expectWritesIn("/e");
  ASSERT_TRUE(fs->syncDirectory("/d").ok());
  for (const std::string folder : {"d", "e"}) {
    SCOPED_TRACE(folder);
    std::filesystem::rename(host(folder), host(folder + ".real"));
    std::filesystem::create_directory_symlink(server.outside(), host(folder));

    EXPECT_FALSE(fs->syncDirectory("/" + folder).ok());
    EXPECT_FALSE(write("/" + folder + "/second").ok());
    EXPECT_FALSE(fs->removeFile("/" + folder + "/first").ok());
    EXPECT_FALSE(std::filesystem::exists(server.outside() / "second"));
    EXPECT_FALSE(std::filesystem::exists(host(folder + ".real") / "second"));
    EXPECT_TRUE(std::filesystem::exists(host(folder + ".real") / "first"));
  }
}

TEST_F(FolderServerTest, AFolderMadeAgainUnderItsNameIsWrittenInTheNewOne) {
  std::filesystem::rename(host("d"), host("d.old"));
  std::filesystem::create_directory(host("d"));

  ASSERT_TRUE(write("/d/second").ok());
  EXPECT_EQ(readHost(host("d") / "second"), "bytes");
  EXPECT_FALSE(std::filesystem::exists(host("d.old") / "second"));
  ASSERT_TRUE(fs->renameItem("/d/second", "/d/third", false).ok());
  EXPECT_TRUE(std::filesystem::exists(host("d") / "third"));
}

// A rename between a folder and one inside it is made by the inner folder's server.
TEST_F(FolderServerTest, RenamesBetweenAFolderAndOneInsideIt) {
  ASSERT_TRUE(write("/top").ok());
  ASSERT_TRUE(fs->renameItem("/top", "/d/top", false).ok());
  EXPECT_TRUE(std::filesystem::exists(host("d") / "top"));
  ASSERT_TRUE(fs->renameItem("/d/first", "/first", false).ok());
  EXPECT_TRUE(std::filesystem::exists(host("first")));
  std::filesystem::create_directories(host("e/f"));
  EXPECT_TRUE(fs->renameItem("/first", "/e/f/first", false).isIOError());
  EXPECT_TRUE(std::filesystem::exists(host("first")));
}

}  // namespace
}  // namespace velmora::testing
