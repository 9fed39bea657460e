#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "device/file_system.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::UnorderedElementsAre;

enum class Over { kLocalRoot, kSsh };

std::string readAll(ReadableFile& file) {
  std::string contents;
  char buffer[10000];
  for (;;) {
    StatusOr<std::size_t> got = file.read(buffer, sizeof buffer);
    if (!got.ok() || *got == 0) return contents;
    contents.append(buffer, *got);
  }
}

// The same cases over a device root on this machine and over the SSH device with that root,
// so that the two behave alike.
class FileSystemContractTest : public SshDeviceTest, public ::testing::WithParamInterface<Over> {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    if (GetParam() == Over::kLocalRoot) {
      fs = makeDeviceFileSystem(server.deviceRoot().string());
      return;
    }
    StatusOr<SshDevice> device = connect();
    ASSERT_TRUE(device.ok()) << device.status().toString();
    fs = device->device.fileSystem;
  }

  std::filesystem::path host(const std::string& path) const {
    return server.deviceRoot() / std::filesystem::path(path).relative_path();
  }
  void write(const std::string& path, const std::string& contents) const {
    std::ofstream(host(path), std::ios::binary) << contents;
  }
  void link(const std::string& path, const std::string& target) const {
    std::filesystem::create_symlink(target, host(path));
  }
  // Every name under "outside" with its contents.
  std::string outsideSnapshot() const {
    std::ostringstream snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(server.outside())) {
      snapshot << entry.path().string() << "=" << readHost(entry.path()) << "\n";
    }
    return snapshot.str();
  }

  std::shared_ptr<FileSystem> fs;
};

TEST_P(FileSystemContractTest, ListsAndDescribesWithoutFollowingLinks) {
  write("/a", "12345");
  std::filesystem::create_directory(host("/d"));
  link("/l", "a");
  ::chmod(host("/a").c_str(), 0640);

  StatusOr<std::vector<std::string>> names = fs->contentsOfDirectory("/");
  ASSERT_TRUE(names.ok()) << names.status().toString();
  EXPECT_THAT(*names, UnorderedElementsAre("a", "d", "l"));

  StatusOr<FileAttributes> file = fs->attributesOfItem("/a");
  ASSERT_TRUE(file.ok()) << file.status().toString();
  struct stat info {};
  ::stat(host("/a").c_str(), &info);
  EXPECT_EQ(file->type, FileType::kRegular);
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(file->permissions, 0640u);
  EXPECT_EQ(file->owner, info.st_uid);
  EXPECT_EQ(file->group, info.st_gid);
  EXPECT_EQ(file->modificationTime.seconds, info.st_mtim.tv_sec);
  EXPECT_EQ(fs->attributesOfItem("/d")->type, FileType::kDirectory);
  EXPECT_EQ(fs->attributesOfItem("/l")->type, FileType::kSymbolicLink);

  EXPECT_TRUE(fs->attributesOfItem("/missing").status().isNotFound());
  EXPECT_TRUE(fs->contentsOfDirectory("/missing").status().isNotFound());
  EXPECT_TRUE(fs->contentsOfDirectory("/a").status().isIOError());
}

TEST_P(FileSystemContractTest, DescribesManyNamesOfOneFolderInTheirOrder) {
  std::filesystem::create_directories(host("/d/sub"));
  write("/d/a", "123");
  write("/d/sub/b", "12");
  link("/d/l", "a");
  link("/d/out", "../../../outside");
  std::ofstream(server.outside() / "b") << "outside";

  const std::vector<StatusOr<FileAttributes>> found =
      fs->attributesOfItemsInDirectory("/d", {"a", "sub/b", "l", "missing", "sub", "out/b"});
  ASSERT_EQ(found.size(), 6u);
  ASSERT_TRUE(found[0].ok()) << found[0].status().toString();
  EXPECT_EQ(found[0]->size, 3u);
  ASSERT_TRUE(found[1].ok()) << found[1].status().toString();
  EXPECT_EQ(found[1]->size, 2u);
  EXPECT_EQ(found[2]->type, FileType::kSymbolicLink);
  EXPECT_TRUE(found[3].status().isNotFound());
  EXPECT_EQ(found[4]->type, FileType::kDirectory);
  EXPECT_TRUE(found[5].status().isNotFound()) << "no name leads out of the root";
  for (const auto& result : fs->attributesOfItemsInDirectory("/missing", {"a"})) {
    EXPECT_TRUE(result.status().isNotFound());
  }
}

TEST_P(FileSystemContractTest, ReadsManyFilesOfOneFolderInTheirOrder) {
  std::filesystem::create_directories(host("/apps/A.app"));
  std::filesystem::create_directories(host("/apps/Dir.app/Info.plist"));
  std::filesystem::create_directories(host("/elsewhere/B.app"));
  write("/apps/A.app/Info.plist", "alpha");
  write("/elsewhere/B.app/Info.plist", "beta");
  std::filesystem::create_directories(host("/apps/Big.app"));
  write("/apps/Big.app/Info.plist", std::string(100, 'x'));
  // A bundle that is a link inside the root is followed; one whose link leaves it is not.
  link("/apps/B.app", "/elsewhere/B.app");
  std::filesystem::create_directories(server.outside() / "C.app");
  std::ofstream(server.outside() / "C.app" / "Info.plist") << "outside";
  link("/apps/C.app", "../../outside/C.app");
  link("/apps/L.app", "/apps/A.app");
  std::filesystem::create_directories(host("/apps/Link.app"));
  link("/apps/Link.app/Info.plist", "/apps/A.app/Info.plist");

  const std::vector<ItemContents> read = fs->contentsOfItemsInDirectory(
      "/apps",
      {"A.app/Info.plist", "B.app/Info.plist", "C.app/Info.plist", "Missing.app/Info.plist",
       "Dir.app/Info.plist", "Big.app/Info.plist", "Link.app/Info.plist", "L.app/Info.plist"},
      50);
  ASSERT_EQ(read.size(), 8u);
  EXPECT_EQ(read[0].bytes, "alpha");
  EXPECT_EQ(read[1].bytes, "beta");
  EXPECT_TRUE(read[2].attributes.status().isNotFound()) << "no name leads out of the root";
  EXPECT_EQ(read[2].bytes, "");
  EXPECT_TRUE(read[3].attributes.status().isNotFound());
  ASSERT_TRUE(read[4].attributes.ok());
  EXPECT_EQ(read[4].attributes->type, FileType::kDirectory);
  ASSERT_TRUE(read[5].attributes.ok()) << read[5].attributes.status().toString();
  EXPECT_EQ(read[5].attributes->size, 100u) << "described, not read, above the limit";
  EXPECT_EQ(read[5].bytes, "");
  ASSERT_TRUE(read[6].attributes.ok());
  EXPECT_EQ(read[6].attributes->type, FileType::kSymbolicLink) << "a last link is not followed";
  EXPECT_EQ(read[6].bytes, "");
  EXPECT_EQ(read[7].bytes, "alpha");
  for (const ItemContents& item : fs->contentsOfItemsInDirectory("/missing", {"a/b"}, 50)) {
    EXPECT_TRUE(item.attributes.status().isNotFound());
  }
}

TEST_P(FileSystemContractTest, CreatesExactlyOneLevel) {
  EXPECT_TRUE(fs->createDirectory("/x").ok());
  EXPECT_TRUE(std::filesystem::is_directory(host("/x")));
  EXPECT_TRUE(fs->createDirectory("/x").isAlreadyExists());
  EXPECT_TRUE(fs->createDirectory("/missing/y").isNotFound());
}

TEST_P(FileSystemContractTest, ReadsRegularFilesOnlyAndFollowsALastLink) {
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  write("/big", big);
  link("/to-big", "/big");
  std::filesystem::create_directory(host("/d"));
  ::mkfifo(host("/pipe").c_str(), 0600);

  for (const char* path : {"/big", "/to-big"}) {
    StatusOr<std::unique_ptr<ReadableFile>> file = fs->openForReading(path);
    ASSERT_TRUE(file.ok()) << path << ": " << file.status().toString();
    EXPECT_EQ((*file)->attributes().type, FileType::kRegular) << path;
    EXPECT_EQ((*file)->attributes().size, big.size()) << path;
    EXPECT_EQ(readAll(**file), big) << path;
  }
  EXPECT_TRUE(fs->openForReading("/missing").status().isNotFound());
  EXPECT_TRUE(fs->openForReading("/d").status().isIOError());
  // A pipe is refused at once rather than waited on.
  EXPECT_TRUE(fs->openForReading("/pipe").status().isIOError());
}

TEST_P(FileSystemContractTest, WritesNewFilesOnlyWithThePermissionsAsked) {
  std::string contents(70000, 'x');
  StatusOr<std::unique_ptr<WritableFile>> file = fs->createFile(
      "/new", NewFileOwnership{.permissions = 0640, .owner = std::nullopt, .group = std::nullopt});
  ASSERT_TRUE(file.ok()) << file.status().toString();
  EXPECT_TRUE((*file)->append(contents).ok());
  EXPECT_TRUE((*file)->sync().ok());
  EXPECT_TRUE((*file)->close().ok());
  EXPECT_EQ(readHost(host("/new")), contents);
  EXPECT_EQ(std::filesystem::status(host("/new")).permissions(),
            static_cast<std::filesystem::perms>(0640));

  EXPECT_TRUE(fs->createFile("/new", {}).status().isAlreadyExists());
  EXPECT_EQ(readHost(host("/new")), contents);
  // A link in the last place is never written through.
  link("/dangling", "/target");
  EXPECT_TRUE(fs->createFile("/dangling", {}).status().isAlreadyExists());
  EXPECT_FALSE(std::filesystem::exists(host("/target")));
  EXPECT_TRUE(fs->createFile("/missing/new", {}).status().isNotFound());
}

TEST_P(FileSystemContractTest, GivesANewFileTheOwnerAsked) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  StatusOr<std::unique_ptr<WritableFile>> file =
      fs->createFile("/owned", {.permissions = 0600, .owner = 501, .group = 502});
  ASSERT_TRUE(file.ok()) << file.status().toString();
  EXPECT_TRUE((*file)->close().ok());
  struct stat info {};
  ASSERT_EQ(::stat(host("/owned").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 501u);
  EXPECT_EQ(info.st_gid, 502u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_P(FileSystemContractTest, RenamesReplacingOnlyWhenAsked) {
  write("/a", "A");
  write("/b", "B");
  std::filesystem::create_directory(host("/d"));
  EXPECT_TRUE(fs->renameItem("/a", "/b", false).isAlreadyExists());
  EXPECT_EQ(readHost(host("/a")), "A");
  EXPECT_EQ(readHost(host("/b")), "B");
  EXPECT_TRUE(fs->renameItem("/d", "/b", false).isAlreadyExists());

  EXPECT_TRUE(fs->renameItem("/a", "/b", true).ok());
  EXPECT_FALSE(std::filesystem::exists(host("/a")));
  EXPECT_EQ(readHost(host("/b")), "A");
  EXPECT_TRUE(fs->renameItem("/d", "/e", false).ok());
  EXPECT_TRUE(std::filesystem::is_directory(host("/e")));
  EXPECT_TRUE(fs->renameItem("/missing", "/f", false).isNotFound());
}

TEST_P(FileSystemContractTest, RemovesLinksNotTheirTargetsAndOnlyEmptyFolders) {
  write("/a", "A");
  link("/l", "a");
  std::filesystem::create_directories(host("/full/inner"));
  EXPECT_TRUE(fs->removeFile("/l").ok());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(host("/l"))));
  EXPECT_EQ(readHost(host("/a")), "A");
  EXPECT_TRUE(fs->removeFile("/full").isIOError());
  EXPECT_TRUE(fs->removeDirectory("/full").isAlreadyExists());
  EXPECT_TRUE(fs->removeDirectory("/full/inner").ok());
  EXPECT_TRUE(fs->removeDirectory("/full").ok());
  EXPECT_TRUE(fs->removeFile("/missing").isNotFound());
  EXPECT_TRUE(fs->removeDirectory("/missing").isNotFound());
}

TEST_P(FileSystemContractTest, SyncsFolders) {
  std::filesystem::create_directory(host("/d"));
  EXPECT_TRUE(fs->syncDirectory("/d").ok());
  EXPECT_TRUE(fs->syncDirectory("/").ok());
  EXPECT_TRUE(fs->syncDirectory("/missing").isNotFound());
}

TEST_P(FileSystemContractTest, LocksOneHolderAtATime) {
  StatusOr<std::unique_ptr<FileLock>> held = fs->lockFile("/.lock");
  ASSERT_TRUE(held.ok()) << held.status().toString();
  EXPECT_TRUE(fs->lockFile("/.lock").status().isBusy());
  held = Status::NotFound("the lock", "released");
  EXPECT_TRUE(fs->lockFile("/.lock").ok());
}

TEST_P(FileSystemContractTest, NoLinkLeadsOutOfTheRoot) {
  std::ofstream(server.outside() / "secret") << "secret";
  link("/up", "../../outside");
  link("/abs", server.outside().string());
  link("/top", "..");
  const std::string before = outsideSnapshot();

  EXPECT_TRUE(fs->openForReading("/up/secret").status().isNotFound());
  EXPECT_TRUE(fs->openForReading("/abs/secret").status().isNotFound());
  EXPECT_TRUE(fs->attributesOfItem("/up/secret").status().isNotFound());
  EXPECT_TRUE(fs->createFile("/up/new", {}).status().isNotFound());
  EXPECT_TRUE(fs->createDirectory("/abs/new").isNotFound());
  EXPECT_TRUE(fs->removeFile("/abs/secret").isNotFound());
  EXPECT_TRUE(fs->renameItem("/top", "/abs/moved", false).isNotFound());
  // ".." at the root stays at the root.
  StatusOr<std::vector<std::string>> top = fs->contentsOfDirectory("/top");
  ASSERT_TRUE(top.ok()) << top.status().toString();
  EXPECT_THAT(*top, UnorderedElementsAre("up", "abs", "top"));
  EXPECT_EQ(outsideSnapshot(), before);
}

// A path read once and then swapped for a link is read where the link leads inside the root,
// never through it as the handset's own system would follow it; a folder is listed alike.
TEST_P(FileSystemContractTest, APathReadBeforeALinkTookItsPlaceIsWalkedAfresh) {
  std::ofstream(server.outside() / "f") << "outside";
  std::ofstream(server.outside() / "x") << "outside";
  std::filesystem::create_directories(host("/outside"));
  write("/outside/f", "in the root");
  std::filesystem::create_directories(host("/d"));
  write("/d/f", "before");
  write("/g", "before");
  for (const auto& [path, swap] : {std::pair{"/d/f", "/d"}, std::pair{"/g", "/g"}}) {
    SCOPED_TRACE(path);
    StatusOr<std::unique_ptr<ReadableFile>> first = fs->openForReading(path);
    ASSERT_TRUE(first.ok()) << first.status().toString();
    EXPECT_EQ(readAll(**first), "before");
    std::filesystem::rename(host(swap), host(swap).string() + ".old");
    // Followed as this machine would, either link reaches "outside".
    link(swap, std::string(path) == swap ? "../outside/f" : "../outside");
    StatusOr<std::unique_ptr<ReadableFile>> again = fs->openForReading(path);
    ASSERT_TRUE(again.ok()) << again.status().toString();
    EXPECT_EQ(readAll(**again), "in the root");
  }
  StatusOr<std::vector<std::string>> listed = fs->contentsOfDirectory("/d");
  ASSERT_TRUE(listed.ok()) << listed.status().toString();
  EXPECT_THAT(*listed, UnorderedElementsAre("f"));
}

INSTANTIATE_TEST_SUITE_P(Devices, FileSystemContractTest,
                         ::testing::Values(Over::kLocalRoot, Over::kSsh), [](const auto& info) {
                           return info.param == Over::kSsh ? "Ssh" : "LocalRoot";
                         });

}  // namespace
}  // namespace velmora::testing
