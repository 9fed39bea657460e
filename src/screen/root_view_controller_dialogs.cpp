#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "screen/root_view_controller.h"
#include "store/store_paths.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_progress_hud.h"
#include "toolkit/ui_window.h"

namespace velmora {

namespace {

// Alert titles double as the keys by which the one alert handler tells alerts apart.
const std::string kRestoreTitle = "Restore to Backup";
const std::string kBackupAllTitle = "Backup All";
const std::string kBackupSpringBoardTitle = "Backup SpringBoard";
const std::string kBackupStackTitle = "Backup Stack";
const std::string kNameAllTitle = "Enter Backup (All) Name";
const std::string kNameHomeScreenTitle = "Enter Home Screen Backup Name";
const std::string kNameStackTitle = "Enter Stack Backup Name";
const std::string kRenameTitle = "Rename File";

const std::string kNameItMessage = "Do you want to give your backup file a name?";
const std::string kNamePromptMessage = "Enter a name for your Backup below";
const std::string kRenameMessage =
    "Enter the new file name below. You dont need to include the extension.";
const std::string kRestoreMessage =
    "Are you sure you want to restore to backup? Your current layout will be backed up.";

// Which name prompt a name-it alert opens, and what kind of backup each makes.
struct BackupFlow {
  const std::string& nameItTitle;
  const std::string& promptTitle;
  BackupKind kind;
};
const BackupFlow kBackupFlows[] = {
    {kBackupAllTitle, kNameAllTitle, BackupKind::All},
    {kBackupSpringBoardTitle, kNameHomeScreenTitle, BackupKind::HomeScreen},
    {kBackupStackTitle, kNameStackTitle, BackupKind::Stacks},
};

const UIColor kRestoreTint = UIColor::colorWithRed(0.7f, 0, 0, 0.7f);

const std::string kRestartingText = "Restarting the home screen…";

}  // namespace

void RootViewController::backupSpringboard() {
  auto sheet = std::make_shared<UIActionSheet>(
      "", this, "Cancel", "Backup All",
      std::vector<std::string>{"Backup Home Screen", "Backup Stacks"});
  sheet->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
  if (auto screen = view()) sheet->showInView(*screen);
}

void RootViewController::clickedButtonAtIndex(UIActionSheet&, int buttonIndex) {
  if (buttonIndex < 0 || buttonIndex >= static_cast<int>(std::size(kBackupFlows))) return;
  showNameItAlert(kBackupFlows[buttonIndex].nameItTitle);
}

void RootViewController::showNameItAlert(const std::string& title) {
  auto alert = std::make_shared<UIAlertView>(title, kNameItMessage, this, std::nullopt,
                                             std::vector<std::string>{"Yes", "No Thanks"});
  alert->show();
}

void RootViewController::showNamePrompt(const std::string& title, const std::string& message,
                                        const std::string& firstButton) {
  auto alert = std::make_shared<UIAlertView>(title, message, this, std::nullopt,
                                             std::vector<std::string>{firstButton, "Cancel"});
  alert->addTextFieldWithValue("", "File Name");
  newFileName_ = alert->textFieldAtIndex(0);
  if (auto field = newFileName_.lock()) {
    field->setKeyboardType(UIKeyboardTypeASCIICapable);
    field->setKeyboardAppearance(UIKeyboardAppearanceAlert);
    field->setAutocorrectionType(UITextAutocorrectionTypeNo);
  }
  alert->show();
}

void RootViewController::showRestoreConfirmation() {
  auto alert = std::make_shared<UIAlertView>(kRestoreTitle, kRestoreMessage, this, std::nullopt,
                                             std::vector<std::string>{"Restore", "Cancel"});
  restoreConfirmation_ = alert;
  alert->show();
}

void RootViewController::report(std::string text, bool failed) {
  const uint64_t serial = lastResult_ ? lastResult_->serial + 1 : 1;
  lastResult_ = ActionResult{std::move(text), failed, serial};
}

void RootViewController::reportFailure(std::string_view operation, const Status& status) {
  report(failureLine(operation, status), true);
}

void RootViewController::createBackup(BackupKind kind, const std::optional<std::string>& name) {
  const CreateBackupResult created = store_.createBackup(kind, name);
  if (created.status.ok()) {
    report(backedUpText(created), false);
  } else {
    reportFailure("Backup", created.status);
  }
  updateArray();
}

void RootViewController::undoLastRestore() {
  const UndoResult undone = store_.undoLastRestore();
  updateArray();
  if (!undone.restore.replaced) {
    reportFailure("Undo", undone.restore.status);
    return;
  }
  restartAndCheck(undone.safetyEntry, undone.restore,
                  [this, undone](const RestartResult& restart, const RestoreCheckResult& check) {
                    report(undoneText(undone, restart, check), heldBack(check));
                  });
}

void RootViewController::restartAndCheck(const std::string& entry,
                                         const RestoreBackupResult& restored,
                                         RestartFinish finish) {
  UIApplication& application = UIApplication::sharedApplication();
  auto hud = std::make_shared<UIProgressHUD>();
  hud->setText(kRestartingText);
  if (UIWindow* window = tableView_ ? tableView_->window() : nullptr) hud->showInView(*window);
  // The restart takes the store, and over SSH the session, for itself: nothing on screen may
  // start another operation meanwhile.
  application.beginIgnoringInteractionEvents();
  struct Outcome {
    RestartResult restart;
    RestoreCheckResult check;
  };
  auto outcome = std::make_shared<Outcome>();
  application.performInBackground(
      [this, outcome, entry, restored] {
        outcome->restart = store_.restartHomeScreen();
        if (outcome->restart.succeeded()) {
          outcome->check = store_.checkRestoreHeld(entry, restored);
        }
      },
      [outcome, hud, finish = std::move(finish), &application] {
        hud->hide();
        application.endIgnoringInteractionEvents();
        finish(outcome->restart, outcome->check);
      });
}

std::optional<std::string> RootViewController::pendingRestore() const {
  const auto alert = restoreConfirmation_.lock();
  if (!alert || !alert->isVisible()) return std::nullopt;
  return selectedEntry_;
}

std::optional<std::string> RootViewController::typedName() const {
  if (auto field = newFileName_.lock()) return field->text();
  return std::nullopt;
}

void RootViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  if (tableView_) {
    tableView_->deselectRowAtIndexPath(path, true);
    // The entry stays in fileList, so the table finds itself out of step and reloads: the
    // row comes back in place and every row keeps standing for its entry.
    tableView_->deleteRowsAtIndexPaths({path}, UITableViewRowAnimationRight);
  }
  const auto row = static_cast<size_t>(path.row());
  if (row >= fileList_.size()) return;
  selectedEntry_ = fileList_[row];
  fullPath_ = entryPath(selectedEntry_);

  if (rename_ == 1) {
    showNamePrompt(kRenameTitle, kRenameMessage, "Rename");
    return;
  }
  NSLog(stringWithFormat("Selected SpringBoard Backup: %@", {fullPath_}));
  showRestoreConfirmation();
  table.deselectRowAtIndexPath(path, true);
}

void RootViewController::willPresentAlertView(UIAlertView& alertView) {
  if (alertView.title() != kRestoreTitle) return;
  const auto& subviews = alertView.subviews();
  if (subviews.size() >= 3) subviews[2]->setBackgroundColor(kRestoreTint);
}

void RootViewController::clickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) {
  if (alertView.title() == kRestoreTitle && buttonIndex == 0) {
    const RestoreBackupResult restored = store_.restoreBackup(selectedEntry_);
    updateArray();
    if (tableView_) tableView_->reloadData();
    // A restore that failed put the old files back: the home screen keeps them running.
    if (restored.replaced) {
      restartAndCheck(selectedEntry_, restored,
                      [this, entry = selectedEntry_, restored](const RestartResult& restart,
                                                               const RestoreCheckResult& check) {
                        report(restoredText(entry, restored, restart, check), heldBack(check));
                      });
    } else {
      reportFailure("Restore", restored.status);
    }
  }
  for (const auto& flow : kBackupFlows) {
    if (alertView.title() != flow.nameItTitle) continue;
    if (buttonIndex == 0) {
      showNamePrompt(flow.promptTitle, kNamePromptMessage, "Done");
    } else if (buttonIndex == 1) {
      createBackup(flow.kind, std::nullopt);
    }
  }
  for (const auto& flow : kBackupFlows) {
    if (alertView.title() != flow.promptTitle) continue;
    if (buttonIndex == 0) {
      if (const auto name = typedName()) {
        createBackup(flow.kind, *name);
      } else {
        updateArray();
      }
    } else if (buttonIndex == 1) {
      NSLog("Canceled Name File");
    }
  }
  if (alertView.title() == kRenameTitle && buttonIndex == 0) {
    if (const auto name = typedName()) {
      const Status renamed = store_.renameBackup(selectedEntry_, *name);
      if (renamed.ok()) {
        report(renamedText(selectedEntry_, *name), false);
      } else {
        reportFailure("Rename", renamed);
      }
    }
    updateArray();
  }
}

}  // namespace velmora
