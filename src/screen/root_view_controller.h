#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/action_result.h"
#include "store/backup_store.h"
#include "toolkit/ui_action_sheet.h"
#include "toolkit/ui_alert_view.h"
#include "toolkit/ui_table_view.h"
#include "toolkit/ui_text_field.h"
#include "toolkit/ui_view_controller.h"

namespace velmora {

// The program's one screen: the table of backups under the navigation bar, with one bar
// button at each end. It owns all state and all flows: the list read from the backup root,
// the three modes (normal, edit, rename), the rows, the dialogs, and the store operations
// they run. The main interface file makes it, its table, and connects the two.
//
// Its bar-button actions: "enterEditMode", "leaveEditMode", "setRename", "doneRename" and
// "backupSpringboard". It tells its alerts apart by their title alone and keeps no
// reference to any dialog, only the text field of the prompt on screen.
//
// It runs every store operation through the store it is given, which must outlive it. The
// restart after a restore or an undo, and its check, run off the main thread under a working
// panel while the screen takes no touches; the store is theirs alone until they end.
//
// Main thread only.
class RootViewController final : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public UIActionSheetDelegate,
                                 public UIAlertViewDelegate {
 public:
  explicit RootViewController(BackupStore& store);
  ~RootViewController() override;

  const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
  void setTableView(std::shared_ptr<UITableView> tableView) { tableView_ = std::move(tableView); }
  // The rename flag as a property (plain assignment); not the action setRename().
  int8_t rename() const { return rename_; }
  void setRename(int8_t rename) { rename_ = rename; }

  const std::vector<std::string>& fileList() const { return fileList_; }
  const std::string& backupPath() const { return backupPath_; }
  const std::string& fullPath() const { return fullPath_; }
  // What the last backup, restore, rename or delete did; none before the first.
  const std::optional<ActionResult>& lastResult() const { return lastResult_; }
  // The list entry the restore confirmation asks about, while it is on screen.
  std::optional<std::string> pendingRestore() const;

  // Puts back what the last restore replaced, through a new safety backup, and restarts the
  // home screen; its result says so, or that there is nothing to undo.
  void undoLastRestore();
  // After the device's session was opened again: the list read anew, or why it could not be.
  void reconnected(const Status& status);
  // What copying every backup to this computer did: its summary, or its failure (logged).
  void copiedAll(const StatusOr<std::string>& done);
  // Re-reads the backup root into fileList and reloads the table; a listing that fails (a
  // lost connection) leaves the rows shown as they are.
  void updateArray();
  // The same when another program added or removed backups; the list as shown otherwise.
  void reloadIfBackupsChanged();

  // View events.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void viewDidUnload() override;

  // Bar-button actions: the mode changes, and the backup-kind sheet.
  void enterEditMode();
  void leaveEditMode();
  void setRename();
  void doneRename();
  void backupSpringboard();

  // Rows.
  int32_t numberOfSectionsInTableView(UITableView& table) override;
  int32_t numberOfRowsInSection(UITableView& table, int32_t section) override;
  bool canEditRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override;
  // Deletion from edit mode.
  void commitEditingStyle(UITableView& table, int32_t editingStyle,
                          const NSIndexPath& path) override;

  // Dialogs.
  void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
  void clickedButtonAtIndex(UIActionSheet& actionSheet, int buttonIndex) override;
  void willPresentAlertView(UIAlertView& alertView) override;
  void clickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) override;

 private:
  enum class Side { left, right };
  void setBarButton(Side side, const std::string& title, int style, const std::string& action);
  void setNormalModeButtons(int style, Side firstSide);
  void endEditing();
  void showList(std::vector<std::string> entries);

  void showNameItAlert(const std::string& title);
  void showNamePrompt(const std::string& title, const std::string& message,
                      const std::string& firstButton);
  void showRestoreConfirmation();
  // The text of the prompt's field, or none when the field is gone.
  std::optional<std::string> typedName() const;
  void createBackup(BackupKind kind, const std::optional<std::string>& typedName);
  // Restarts the home screen after `restored` replaced the live files of the backup `entry`,
  // and checks that the restore held, then hands both to `finish` on the main thread.
  using RestartFinish = std::function<void(const RestartResult&, const RestoreCheckResult&)>;
  void restartAndCheck(const std::string& entry, const RestoreBackupResult& restored,
                       RestartFinish finish);
  void report(std::string text, bool failed);
  void reportFailure(std::string_view operation, const Status& status);

  BackupStore& store_;
  std::shared_ptr<UITableView> tableView_;
  std::vector<std::string> fileList_;
  std::string backupPath_;
  std::string fullPath_;
  // The list entry fullPath_ was made from.
  std::string selectedEntry_;
  // Not owned: the prompt on screen owns its field.
  std::weak_ptr<UITextField> newFileName_;
  std::weak_ptr<UIAlertView> restoreConfirmation_;
  int8_t rename_ = 0;
  std::optional<ActionResult> lastResult_;
};

}  // namespace velmora
