#include "screen_fixture.h"

namespace velmora::testing {
namespace {

struct BackupCase {
  const char* name;
  const char* sheetButton;
  const char* nameItTitle;
  const char* promptTitle;
  const char* typedName;  // null: "No Thanks", the date stamp
  std::string folder;
  bool layout;
  bool stack;
  std::vector<std::string> log;
};

const std::string kStampFolder = kStamp + ".vlmr";
const std::string kStampLog = "Backup Path Path = /var/mobile/Library/Velmora/" + kStampFolder;
const std::string kWorkLog = "/var/mobile/Library/Velmora/Work.vlmr";

const BackupCase kBackupCases[] = {
    {"AllByStamp",
     "Backup All",
     "Backup All",
     nullptr,
     nullptr,
     kStampFolder,
     true,
     true,
     {kStampLog}},
    {"HomeScreenByStamp",
     "Backup Home Screen",
     "Backup SpringBoard",
     nullptr,
     nullptr,
     kStampFolder,
     true,
     false,
     {kStampLog}},
    {"StacksByStamp",
     "Backup Stacks",
     "Backup Stack",
     nullptr,
     nullptr,
     kStampFolder,
     false,
     true,
     {}},
    {"AllByName",
     "Backup All",
     "Backup All",
     "Enter Backup (All) Name",
     "Work",
     "Work.vlmr",
     true,
     true,
     {}},
    {"HomeScreenByName",
     "Backup Home Screen",
     "Backup SpringBoard",
     "Enter Home Screen Backup Name",
     "Work",
     "Work.vlmr",
     true,
     false,
     {kWorkLog}},
    {"StacksByName",
     "Backup Stacks",
     "Backup Stack",
     "Enter Stack Backup Name",
     "Work",
     "Work.vlmr",
     false,
     true,
     {kWorkLog}},
};

class BackupFlowTest : public ScreenTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(BackupFlowTest, TappedThroughTheSheetAndAlertsMakesTheKindsFolder) {
  const BackupCase& c = GetParam();
  seenBeforeAndLaunched();
  tap("Backup");
  EXPECT_EQ(modalTitle(), "sheet:");
  tap(c.sheetButton);
  ASSERT_EQ(modalTitle(), c.nameItTitle);
  if (c.typedName) {
    tap("Yes");
    ASSERT_EQ(modalTitle(), c.promptTitle);
    type(c.typedName);
    tap("Done");
  } else {
    tap("No Thanks");
  }
  EXPECT_EQ(modalTitle(), "");

  const std::string absent = "<absent>";
  EXPECT_EQ(backupFile(c.folder, kLayoutFile), c.layout ? "layout-live" : absent);
  EXPECT_EQ(backupFile(c.folder, kStackFile), c.stack ? "stack-live" : absent);
  EXPECT_EQ(log.lines(), c.log);
  const std::string shown = c.folder.substr(0, c.folder.size() - 5);
  EXPECT_EQ(rowTexts(), std::vector<std::string>{shown});
}

INSTANTIATE_TEST_SUITE_P(SixFlows, BackupFlowTest, ::testing::ValuesIn(kBackupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, NamePromptFieldIsSetUpForPlainNames) {
  seenBeforeAndLaunched();
  tap("Backup");
  tap("Backup All");
  tap("Yes");
  auto alert = std::dynamic_pointer_cast<UIAlertView>(application().visibleModal());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Enter a name for your Backup below");
  auto field = alert->textFieldAtIndex(0);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->placeholder(), "File Name");
  EXPECT_EQ(field->keyboardType(), 1);
  EXPECT_EQ(field->keyboardAppearance(), 1);
  EXPECT_EQ(field->autocorrectionType(), 1);
}

TEST_F(ScreenTest, CancelAtEachStepMakesNothing) {
  seenBeforeAndLaunched();
  tap("Backup");
  tap("Cancel");
  EXPECT_EQ(modalTitle(), "");
  EXPECT_TRUE(log.lines().empty());

  tap("Backup");
  tap("Backup Stacks");
  tap("Yes");
  type("Never");
  tap("Cancel");
  EXPECT_EQ(modalTitle(), "");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Canceled Name File"});
  EXPECT_FALSE(device.exists(kRoot + "/Never.vlmr"));
  EXPECT_EQ(rowTexts(), std::vector<std::string>{});
}

TEST_F(ScreenTest, TypedNameWithSlashMakesNoFolder) {
  seenBeforeAndLaunched();
  tap("Backup");
  tap("Backup All");
  tap("Yes");
  type("x/y");
  tap("Done");
  EXPECT_EQ(rowTexts(), std::vector<std::string>{});
  EXPECT_FALSE(device.exists(kRoot + "/x"));
}

}  // namespace
}  // namespace velmora::testing
