#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "device/lock_fixtures.h"
#include "device/lock_record.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kLock = "/.lock";

// The server's device root reached both ways at once: through this machine's file system and
// over the test server, as a run on a mounted root and a run over SSH would.
class LockAcrossKindsTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    auto device = connect();
    ASSERT_TRUE(device.ok()) << device.status().toString();
    ssh = std::move(device->device.fileSystem);
  }

  std::filesystem::path lockFile() const { return server.deviceRoot() / ".lock"; }
  // A release over SSH is sent without waiting for the handset; a test that asks through
  // another kind next waits until it has arrived.
  void waitForRelease() const {
    for (int tries = 0; tries < 250 && std::filesystem::exists(lockFile()); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Names in the device root but the lock's own, which a released lock leaves none of.
  std::vector<std::string> lockLeftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(server.deviceRoot())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".lock")) names.push_back(name);
    }
    return names;
  }
  std::vector<std::pair<std::string, FileSystem*>> kinds() {
    return {{"local", local.get()}, {"ssh", ssh.get()}};
  }

  std::shared_ptr<FileSystem> local = makeDeviceFileSystem(server.deviceRoot().string());
  std::shared_ptr<FileSystem> ssh;
};

TEST_F(LockAcrossKindsTest, ALockHeldThroughOneKindStopsTheOtherAndNamesItsHolder) {
  for (auto [holderKind, holder] : kinds()) {
    for (auto [otherKind, other] : kinds()) {
      SCOPED_TRACE(holderKind + " holds, " + otherKind + " asks");
      StatusOr<std::unique_ptr<FileLock>> held = holder->lockFile(kLock);
      ASSERT_TRUE(held.ok()) << held.status().toString();
      const Status refused = other->lockFile(kLock).status();
      EXPECT_TRUE(refused.isBusy()) << refused.toString();
      EXPECT_THAT(refused.message(), HasSubstr("held by host " + lockHostName() + ", process "));
      if (holderKind == "local") {
        EXPECT_THAT(refused.message(), HasSubstr("process " + std::to_string(::getpid())));
      }
      held = Status::IOError("released", "by the test");
      // The release over SSH is sent without waiting; the next taking is ordered after it.
      StatusOr<std::unique_ptr<FileLock>> again = holder->lockFile(kLock);
      ASSERT_TRUE(again.ok()) << again.status().toString();
      again = Status::IOError("released", "by the test");
      waitForRelease();
    }
  }
  // Once released everything is gone again, the kept shell's work names too.
  ssh.reset();
  for (int tries = 0; tries < 100 && !lockLeftovers().empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_THAT(lockLeftovers(), ::testing::IsEmpty());
}

TEST_F(LockAcrossKindsTest, AStaleLockIsTakenOverWithItsHolderNamedAndALiveOneIsNot) {
  const LockRecords records;
  const struct {
    const char* name;
    std::string text;
    std::int64_t age;
    // What the taker's log gives of the holder; empty when it must stay busy.
    std::string takenOver;
  } cases[] = {
      {"holder here is gone", records.of(lockHostName(), goneProcess()), 0,
       "host " + lockHostName() + ", process"},
      {"holder elsewhere, renewed", records.of("far-host", 1), 0, ""},
      {"holder elsewhere, lapsed", records.of("far-host", 1), records.lapsed,
       "not renewed for over"},
      {"holder here alive, lapsed", records.of(lockHostName(), ::getpid()), records.lapsed,
       "not renewed for over"},
      {"a lock of an older kind", "", records.lapsed, "a lock of an older kind"},
      {"an empty lock made just now", "", 0, "a lock of an older kind"},
  };
  for (const auto& c : cases) {
    for (auto [kind, fs] : kinds()) {
      SCOPED_TRACE(std::string(c.name) + " over " + kind);
      // A new file, as another run's lock always is: a lock is never written over in place.
      std::filesystem::remove(lockFile());
      records.leave(lockFile(), c.text, c.age);
      StatusOr<std::unique_ptr<FileLock>> held = fs->lockFile(kLock);
      if (c.takenOver.empty()) {
        EXPECT_TRUE(held.status().isBusy()) << held.status().toString();
        EXPECT_THAT(held.status().message(), HasSubstr("host far-host, process 1, since"));
        EXPECT_EQ(readHost(lockFile()), c.text);
        continue;
      }
      ASSERT_TRUE(held.ok()) << held.status().toString();
      EXPECT_THAT((*held)->takenOverFrom(), HasSubstr(c.takenOver));
      const std::optional<LockHolder> now_held = parseLockRecord(readHost(lockFile()));
      ASSERT_TRUE(now_held);
      EXPECT_EQ(now_held->host, lockHostName());
      held = Status::IOError("released", "by the test");
      waitForRelease();
    }
  }
}

// A taker killed between writing its record and linking it leaves the record beside the lock:
// the next holder of either kind removes it once its holder is gone, never while it lives.
TEST_F(LockAcrossKindsTest, RecordsLeftByKilledTakersAreRemovedByTheNextHolder) {
  const LockRecords records;
  const std::vector<LeftoverRecord> leftovers = recordsOfKilledTakers(records);
  for (auto [kind, fs] : kinds()) {
    SCOPED_TRACE(kind);
    std::vector<std::string> kept;
    for (const auto& leftover : leftovers) {
      records.leave(server.deviceRoot() / leftover.name, leftover.text, leftover.age);
      if (leftover.kept) kept.push_back(leftover.name);
    }
    StatusOr<std::unique_ptr<FileLock>> held = fs->lockFile(kLock);
    ASSERT_TRUE(held.ok()) << held.status().toString();
    held = Status::IOError("released", "by the test");
    waitForRelease();
    for (int tries = 0; tries < 100 && lockLeftovers().size() > kept.size(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_THAT(lockLeftovers(), ::testing::UnorderedElementsAreArray(kept));
    for (const std::string& name : kept) std::filesystem::remove(server.deviceRoot() / name);
  }
}

// A copy of the handset mounted here (sshfs, which has no flock of its own), used as a device
// root beside a run over SSH and a run on the handset's own disk: each stops the others.
TEST_F(LockAcrossKindsTest, AMountedRootTakesTheSameLock) {
  const std::filesystem::path mount = server.home() / "mount";
  std::filesystem::create_directories(mount);
  const std::string command = "sshfs -p " + std::to_string(server.port()) +
                              " -o IdentityFile=" + server.clientKey().string() +
                              " -o UserKnownHostsFile=" + server.knownHosts().string() +
                              " -o StrictHostKeyChecking=yes -o BatchMode=yes -o dir_cache=no " +
                              server.user() + "@127.0.0.1:" + server.deviceRoot().string() + " " +
                              mount.string() + " 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cannot mount with sshfs here";
  struct Unmount {
    std::string command;
    ~Unmount() { std::system(command.c_str()); }
  } unmount{"fusermount3 -u " + mount.string() + " 2>/dev/null || fusermount -u " + mount.string() +
            " 2>/dev/null"};
  const std::shared_ptr<FileSystem> mounted = makeDeviceFileSystem(mount.string());
  std::vector<std::pair<std::string, FileSystem*>> all = kinds();
  all.emplace_back("mounted", mounted.get());
  for (auto [holderKind, holder] : all) {
    StatusOr<std::unique_ptr<FileLock>> held = holder->lockFile(kLock);
    ASSERT_TRUE(held.ok()) << holderKind << ": " << held.status().toString();
    for (auto [otherKind, other] : all) {
      EXPECT_TRUE(other->lockFile(kLock).status().isBusy())
          << holderKind << " holds, " << otherKind << " asks";
    }
    held = Status::IOError("released", "by the test");
    waitForRelease();
  }
}

// A handset whose shell prints on every login, answers included, lines of the lock's own
// words among it.
TEST_F(LockAcrossKindsTest, ShellNoiseBeforeAndAroundTheAnswersIsPassedOver) {
  const std::filesystem::path noisy = server.home() / "noisy-login";
  std::ofstream(noisy) << "#!/bin/sh\n"
                          "case \"$SSH_ORIGINAL_COMMAND\" in */sftp-server*) exec "
                          "$SSH_ORIGINAL_COMMAND;; esac\n"
                          "echo 'Welcome to the handset'; echo held; echo busy; printf 'ready'\n"
                          "exec /bin/sh -c \"$SSH_ORIGINAL_COMMAND\"\n";
  std::filesystem::permissions(noisy, std::filesystem::perms::owner_all);
  ssh.reset();
  server.setForceCommand(noisy);
  ASSERT_EQ(server.startError(), "");
  StatusOr<SshDevice> first = connect();
  ASSERT_TRUE(first.ok()) << first.status().toString();
  StatusOr<SshDevice> second = connect();
  ASSERT_TRUE(second.ok()) << second.status().toString();

  StatusOr<std::unique_ptr<FileLock>> held = first->device.fileSystem->lockFile(kLock);
  ASSERT_TRUE(held.ok()) << held.status().toString();
  EXPECT_TRUE(second->device.fileSystem->lockFile(kLock).status().isBusy());
  EXPECT_TRUE(local->lockFile(kLock).status().isBusy());
  held = Status::IOError("released", "by the test");
  EXPECT_TRUE(first->device.fileSystem->lockFile(kLock).ok());
}

// The connection cut at any moment of a taking, as a network that drops would: the next run
// gets the lock, at once or by taking it over, and never finds it blocked for good.
TEST_F(LockAcrossKindsTest, AConnectionKilledWhileTheLockIsTakenNeverBlocksTheNextRun) {
  std::mt19937 random(7);
  constexpr int kKills = 20;
  int takenOver = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    StatusOr<SshDevice> victim = connect();
    ASSERT_TRUE(victim.ok()) << victim.status().toString();
    std::thread taking([&] { victim->device.fileSystem->lockFile(kLock).status().ignore(); });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    server.killSessions();
    taking.join();

    // The shell on the far side may take a moment to see its input end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    StatusOr<std::unique_ptr<FileLock>> next = Status::Busy("lock", "not asked yet");
    while (std::chrono::steady_clock::now() < deadline) {
      next = local->lockFile(kLock);
      if (!next.status().isBusy()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(next.ok()) << next.status().toString();
    takenOver += (*next)->takenOverFrom().empty() ? 0 : 1;
  }
  std::cout << "kills " << kKills << ", locks taken over " << takenOver << "\n";
}

}  // namespace
}  // namespace velmora::testing
