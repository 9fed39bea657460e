#include <array>
#include <thread>

#include "store/store_fixture.h"

namespace velmora {
namespace {

// Two runs pruning one device at once, as two cron jobs would: what each deletes is chosen
// under the lock, so neither trips over what the other deleted; the later one waits or says
// the device is busy.
class ConcurrentPruneTest : public testing::StoreTest {};

TEST_F(ConcurrentPruneTest, TwoPrunesAtOnceEachFinishOrSayBusy) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < 20; ++i) {
      device.write(inRoot("BACKUP_Mar 03th 09:05.07 " + std::to_string(i + 2) + ".vlmr/") +
                       testing::kLayoutName,
                   "old");
    }
    BackupStore other({.fileSystem = *fileSystem,
                       .clock = clock,
                       .commandRunner = commands,
                       .lockWait = std::chrono::milliseconds(50)});
    PruneResult first;
    std::thread racing([&] { first = other.pruneSafetyBackups(2, false); });
    const PruneResult second = store->pruneSafetyBackups(2, false);
    racing.join();
    for (const PruneResult* result : std::array<const PruneResult*, 2>{&first, &second}) {
      EXPECT_TRUE(result->status.ok() || result->status.isBusy()) << result->status.toString();
    }
    EXPECT_EQ(first.deleted + second.deleted, 18u);
    EXPECT_EQ(store->listBackups().entries.size(), 2u);
  }
}

}  // namespace
}  // namespace velmora
