#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "device/ssh/ssh_file_system.h"
#include "device/ssh/ssh_sftp_client.h"
#include "platform/temporary_device_root.h"
#include "ssh/shaped_sftp_server.h"

namespace velmora::testing {
namespace {

std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
  return bytes;
}

std::string readAll(ReadableFile& file, Status& status) {
  std::string contents;
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    StatusOr<std::size_t> got = file.read(buffer.data(), buffer.size());
    if (!got.ok()) {
      status = got.status();
      return contents;
    }
    if (*got == 0) return contents;
    contents.append(buffer.data(), *got);
  }
}

// The SSH file system over a real sftp-server whose replies are bent as the case says,
// rooted in a fresh device root on this machine.
class SftpWindowTest : public ::testing::Test {
 protected:
  std::shared_ptr<FileSystem> connect(ReplyShape shape) {
    auto stream = std::make_unique<ShapedSftpServer>(shape);
    if (!stream->startError().empty()) {
      ADD_FAILURE() << stream->startError();
      return nullptr;
    }
    server = stream.get();
    StatusOr<std::unique_ptr<SftpClient>> client = SftpClient::start(std::move(stream), nullptr);
    if (!client.ok()) {
      ADD_FAILURE() << client.status().toString();
      return nullptr;
    }
    return makeSshFileSystem(std::move(*client), device.root().string());
  }
  void write(const std::string& path, const std::string& bytes) const {
    std::filesystem::create_directories(device.host(path).parent_path());
    std::ofstream(device.host(path), std::ios::binary) << bytes;
  }

  TemporaryDeviceRoot device;
  ShapedSftpServer* server = nullptr;
};

TEST_F(SftpWindowTest, RepliesInAnyOrderGoToTheirOwnRequests) {
  // Each entry's size is its number, so an answer given to the wrong name shows.
  std::vector<std::string> names;
  std::set<std::string> expected;
  for (int i = 0; i < 700; ++i) {
    const std::string name = "b" + std::to_string(i) + ".vlmr";
    write("/r/" + name + "/layout", std::string(static_cast<size_t>(i), 'x'));
    names.push_back(name);
    names.push_back(name + "/layout");
    expected.insert(name);
  }
  names.push_back("missing.vlmr/layout");
  const std::string big = patterned(3 * 1024 * 1024 + 12345);
  write("/big", big);

  std::shared_ptr<FileSystem> fs = connect({.reversedGroups = 7});
  ASSERT_TRUE(fs);
  StatusOr<std::vector<std::string>> listed = fs->contentsOfDirectory("/r");
  ASSERT_TRUE(listed.ok()) << listed.status().toString();
  EXPECT_EQ(std::set<std::string>(listed->begin(), listed->end()), expected);

  const std::vector<StatusOr<FileAttributes>> found = fs->attributesOfItemsInDirectory("/r", names);
  ASSERT_EQ(found.size(), names.size());
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    ASSERT_TRUE(found[i].ok() && found[i + 1].ok()) << names[i];
    EXPECT_EQ(found[i]->type, FileType::kDirectory) << names[i];
    EXPECT_EQ(found[i + 1]->size, i / 2) << names[i + 1];
  }
  EXPECT_TRUE(found.back().status().isNotFound());

  StatusOr<std::unique_ptr<ReadableFile>> in = fs->openForReading("/big");
  ASSERT_TRUE(in.ok()) << in.status().toString();
  Status readStatus;
  EXPECT_EQ(readAll(**in, readStatus), big);
  EXPECT_TRUE(readStatus.ok()) << readStatus.toString();

  StatusOr<std::unique_ptr<WritableFile>> out = fs->createFile("/copy", {});
  ASSERT_TRUE(out.ok()) << out.status().toString();
  // Small appends and one larger than a window, in one file.
  for (size_t at = 0; at < 100000; at += 1000) {
    ASSERT_TRUE((*out)->append(std::string_view(big).substr(at, 1000)).ok());
  }
  ASSERT_TRUE((*out)->append(std::string_view(big).substr(100000)).ok());
  ASSERT_TRUE((*out)->sync().ok());
  ASSERT_TRUE((*out)->close().ok());
  EXPECT_EQ(TemporaryDeviceRoot::readHost(device.host("/copy")), big);
}

// A time order right after a listing is taken from what the folder's reads carried, each
// entry as lstat sees it (a link is itself); once anything else was asked it is asked again.
TEST_F(SftpWindowTest, AttributesRightAfterAListingCostNoRequest) {
  write("/r/a", "123");
  std::filesystem::create_directories(device.host("/r/d"));
  std::filesystem::create_directory_symlink("d", device.host("/r/l"));
  std::shared_ptr<FileSystem> fs = connect({});
  ASSERT_TRUE(fs);
  StatusOr<std::vector<std::string>> names = fs->contentsOfDirectory("/r");
  ASSERT_TRUE(names.ok()) << names.status().toString();
  const std::size_t before = server->requestsSent();
  const std::vector<StatusOr<FileAttributes>> listed =
      fs->attributesOfItemsInDirectory("/r", *names);
  EXPECT_EQ(server->requestsSent(), before);
  // Reads of the copies in a folder that follow ask for those alone.
  const std::vector<StatusOr<FileAttributes>> copies =
      fs->attributesOfItemsInDirectory("/r", {"a", "d/x"});
  EXPECT_EQ(server->requestsSent(), before + 1);
  EXPECT_EQ(copies[0]->size, 3u);
  EXPECT_TRUE(copies[1].status().isNotFound());
  ASSERT_EQ(listed.size(), names->size());
  for (size_t i = 0; i < names->size(); ++i) {
    SCOPED_TRACE((*names)[i]);
    const StatusOr<FileAttributes> own = fs->attributesOfItem("/r/" + (*names)[i]);
    ASSERT_TRUE(listed[i].ok() && own.ok());
    EXPECT_EQ(listed[i]->type, own->type);
    EXPECT_EQ(listed[i]->size, own->size);
    EXPECT_EQ(listed[i]->modificationTime, own->modificationTime);
    EXPECT_EQ(listed[i]->permissions, own->permissions);
    EXPECT_EQ(listed[i]->owner, own->owner);
  }

  ASSERT_TRUE(fs->contentsOfDirectory("/r").ok());
  write("/r/a", "12345");
  ASSERT_TRUE(fs->attributesOfItem("/r/d").ok());
  const std::vector<StatusOr<FileAttributes>> fresh = fs->attributesOfItemsInDirectory("/r", {"a"});
  ASSERT_TRUE(fresh.front().ok());
  EXPECT_EQ(fresh.front()->size, 5u);
}

// Over a network each round trip is the cost: a path read again walks and opens in one, its
// bytes come with the check of what was opened, and a written file's last pieces carry its
// sync while its close is not waited for.
TEST_F(SftpWindowTest, ReadsAndWritesCostTheFewestRoundTrips) {
  const std::string contents = patterned(100 * 1024 + 5);
  write("/d/f", contents);
  std::shared_ptr<FileSystem> fs = connect({});
  ASSERT_TRUE(fs);
  const auto roundTrips = [&](const auto& step) {
    const std::size_t before = server->roundTrips();
    step();
    return server->roundTrips() - before;
  };
  for (const std::size_t opening : {2u, 1u}) {
    SCOPED_TRACE(opening == 2 ? "first read" : "read again");
    StatusOr<std::unique_ptr<ReadableFile>> in = Status::OK();
    EXPECT_EQ(roundTrips([&] { in = fs->openForReading("/d/f"); }), opening);
    ASSERT_TRUE(in.ok()) << in.status().toString();
    Status status;
    std::string got;
    EXPECT_EQ(roundTrips([&] { got = readAll(**in, status); }), 1u);
    EXPECT_EQ(got, contents);
    EXPECT_TRUE(status.ok()) << status.toString();
  }

  StatusOr<std::unique_ptr<WritableFile>> out = fs->createFile("/d/g", {0640, {}, {}});
  ASSERT_TRUE(out.ok()) << out.status().toString();
  ASSERT_TRUE((*out)->append(contents).ok());
  EXPECT_EQ(roundTrips([&] { EXPECT_TRUE((*out)->sync().ok()); }), 1u);
  EXPECT_EQ(roundTrips([&] { EXPECT_TRUE((*out)->close().ok()); }), 0u);
  EXPECT_EQ(TemporaryDeviceRoot::readHost(device.host("/d/g")), contents);
  EXPECT_EQ(std::filesystem::status(device.host("/d/g")).permissions(),
            std::filesystem::perms(0640));
}

TEST_F(SftpWindowTest, AShortReadLosesNoBytes) {
  const std::string contents = patterned(200 * 1024 + 77);
  write("/f", contents);
  std::shared_ptr<FileSystem> fs = connect({.halfReads = true});
  ASSERT_TRUE(fs);
  StatusOr<std::unique_ptr<ReadableFile>> in = fs->openForReading("/f");
  ASSERT_TRUE(in.ok()) << in.status().toString();
  Status status;
  EXPECT_EQ(readAll(**in, status), contents);
  EXPECT_TRUE(status.ok()) << status.toString();
}

TEST_F(SftpWindowTest, ALostConnectionMidWindowFailsWithTheReasonAndStaysLost) {
  write("/f", patterned(1024 * 1024));
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing" : "reading");
    // The start, the walk and the open take a handful of replies; the cut falls inside the
    // window of pieces.
    std::shared_ptr<FileSystem> fs = connect({.loseAfter = 12});
    ASSERT_TRUE(fs);
    Status failed;
    if (writing) {
      StatusOr<std::unique_ptr<WritableFile>> out = fs->createFile("/g", {});
      ASSERT_TRUE(out.ok()) << out.status().toString();
      failed = (*out)->append(patterned(3 * 1024 * 1024));
    } else {
      StatusOr<std::unique_ptr<ReadableFile>> in = fs->openForReading("/f");
      ASSERT_TRUE(in.ok()) << in.status().toString();
      const std::string got = readAll(**in, failed);
      EXPECT_LT(got.size(), 1024u * 1024u);
    }
    EXPECT_TRUE(failed.isIOError()) << failed.toString();
    EXPECT_NE(failed.message().find("lost: cut off after 12 replies"), std::string::npos)
        << failed.toString();
    const size_t sent = server->requestsSent();
    EXPECT_TRUE(fs->attributesOfItem("/f").status().isIOError());
    EXPECT_EQ(server->requestsSent(), sent) << "a lost stream is not written to again";
  }
}

}  // namespace
}  // namespace velmora::testing
