#include <algorithm>

#include "device/file_system.h"
#include "screen_fixture.h"

namespace velmora::testing {
namespace {

class DeleteTest : public ScreenTest {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B"}) {
      device.write(kRoot + "/" + name + ".vlmr/" + std::string(kLayoutFile.fileName), name);
    }
    seenBeforeAndLaunched();
    ASSERT_EQ(rowTexts().size(), 2u);
  }

  void deleteRow(const std::string& name) {
    tap("Edit");
    tap("Delete " + name);
    tap("Delete");
  }

  void expectNormalMode() {
    auto& item = screen().navigationItem();
    EXPECT_EQ(item.leftBarButtonItem()->title(), "Edit");
    EXPECT_EQ(item.leftBarButtonItem()->style(), 0);
    EXPECT_EQ(item.rightBarButtonItem()->title(), "Backup");
    EXPECT_EQ(item.rightBarButtonItem()->style(), 0);
    EXPECT_FALSE(screen().tableView()->isEditing());
  }
};

TEST_F(DeleteTest, DeletesTheFolderAndEndsEditMode) {
  deleteRow("A");
  EXPECT_FALSE(device.exists(kRoot + "/A.vlmr"));
  EXPECT_TRUE(device.exists(kRoot + "/B.vlmr"));
  EXPECT_EQ(device.read(kLayoutPath), "layout-live");
  EXPECT_EQ(rowTexts(), std::vector<std::string>{"B"});
  expectNormalMode();

  deleteRow("B");
  EXPECT_EQ(rowTexts(), std::vector<std::string>{});
  expectNormalMode();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(DeleteTest, DeleteBegunInRenameModeLeavesTheRenameFlagSet) {
  tap("Edit");
  tap("Rename");
  deleteRow("A");
  expectNormalMode();
  EXPECT_EQ(screen().rename(), 1);
  tap("B");
  EXPECT_EQ(modalTitle(), "Rename File");
}

// Refuses every change of names, as a read-only disk would.
class NoRemoval final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  Status renameItem(const std::string& source, const std::string&, bool) override {
    return Status::IOError("rename " + source, "Read-only file system");
  }
  Status removeFile(const std::string& path) override {
    return Status::IOError("remove " + path, "Read-only file system");
  }
};

TEST_F(DeleteTest, FailedRemovalLeavesTheRowThatIsStillOnDiskAndLogsWhy) {
  files.interpose(std::make_shared<NoRemoval>(device.fileSystem()));
  deleteRow("A");
  EXPECT_EQ(log.lines().back().rfind("Delete failed: rename", 0), 0u) << log.lines().back();
  EXPECT_TRUE(device.exists(kRoot + "/A.vlmr"));
  auto rows = rowTexts();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"A", "B"}));
  expectNormalMode();
}

}  // namespace
}  // namespace velmora::testing
