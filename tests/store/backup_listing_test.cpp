#include <filesystem>

#include "store/backup_names.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

class ListingTest : public testing::StoreTest {};

TEST_F(ListingTest, KeepsBackupEntriesInTheFileSystemsOrder) {
  for (const char* folder : {"x.vlmr", "a.b.vlmr", "x.VLMR", "x.vlmr.old", "x", ".vlmr"}) {
    device.makeFolders(inRoot(folder));
  }
  device.write(inRoot("y.vlmr"), "a plain file");
  std::vector<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(device.host(testing::kRoot))) {
    const std::string name = entry.path().filename().string();
    if (name == "a.b.vlmr" || name == "x.vlmr" || name == "y.vlmr" || name == ".vlmr") {
      expected.push_back(name);
    }
  }
  ASSERT_EQ(expected.size(), 4u);
  const BackupListing listing = store->listBackups();
  EXPECT_TRUE(listing.status.ok());
  EXPECT_EQ(listing.entries, expected);
}

TEST_F(ListingTest, AnEmptyOrMissingRootListsNothing) {
  EXPECT_TRUE(store->listBackups().entries.empty());
  std::filesystem::remove(device.host(testing::kRoot));
  const BackupListing listing = store->listBackups();
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_TRUE(listing.status.ok());
}

}  // namespace
}  // namespace velmora
