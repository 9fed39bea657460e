#include "screen/root_view_controller.h"

#include <algorithm>

#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "skin/ui_navigation_bar_category.h"
#include "store/store_paths.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_bar_button_item.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_navigation_controller.h"

namespace velmora {

namespace {

constexpr CGFloat kRowHeight = 64.0f;
const std::string kHeaderKey = "Your Velmora Backups";

}  // namespace

RootViewController::RootViewController(BackupStore& store) : store_(store) {
  registerAction("enterEditMode", [this] { enterEditMode(); });
  registerAction("leaveEditMode", [this] { leaveEditMode(); });
  registerAction("setRename", [this] { setRename(); });
  registerAction("doneRename", [this] { doneRename(); });
  registerAction("backupSpringboard", [this] { backupSpringboard(); });
}

RootViewController::~RootViewController() = default;

void RootViewController::updateArray() {
  BackupListing listing = store_.listBackups();
  if (listing.status.ok()) showList(std::move(listing.entries));
}

void RootViewController::reconnected(const Status& status) {
  if (!status.ok()) {
    reportFailure("Reconnect", status);
    return;
  }
  updateArray();
  report("Connected again", false);
}

void RootViewController::copiedAll(const StatusOr<std::string>& done) {
  if (done.ok()) {
    report(*done, false);
    return;
  }
  NSLog(failureLine("Copy all", done.status()));
  reportFailure("Copy all", done.status());
}

void RootViewController::reloadIfBackupsChanged() {
  BackupListing listing = store_.listBackups();
  if (!listing.status.ok()) return;
  std::vector<std::string> entries = std::move(listing.entries);
  std::vector<std::string> now = entries;
  std::vector<std::string> shown = fileList_;
  std::ranges::sort(now);
  std::ranges::sort(shown);
  // The same backups in another order (a folder renamed in place can move in the listing)
  // are no change: rows must not move under a person's finger for nothing.
  if (now != shown) showList(std::move(entries));
}

void RootViewController::showList(std::vector<std::string> entries) {
  fileList_ = std::move(entries);
  if (tableView_) tableView_->reloadData();
}

void RootViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setBarButton(Side::right, "Backup", UIBarButtonItemStylePlain, "backupSpringboard");
  setBarButton(Side::left, "Edit", UIBarButtonItemStylePlain, "enterEditMode");

  if (tableView_) {
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());

    auto header = std::make_shared<UIView>(CGRectMake(0, 0, 300, 60));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 20, 300, 25));
    label->setText(NSBundle::mainBundle().localizedStringForKey(kHeaderKey, "", ""));
    label->setTextColor(UIColor::lightGrayColor());
    label->setTextAlignment(UITextAlignmentCenter);
    label->setFont(UIFont::boldSystemFontOfSize(18.0f));
    label->setBackgroundColor(UIColor::clearColor());
    header->addSubview(label);
    tableView_->setTableHeaderView(header);
  }

  UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyleBlackOpaque);
  backupPath_ = std::string(kBackupRootPath);
  if (UINavigationController* navigation = navigationController()) {
    UINavigationBarCategory::resetBackground(navigation->navigationBar(),
                                             UINavigationBarCategory::kBarBackgroundTag);
  }
}

void RootViewController::viewWillAppear(bool animated) {
  updateArray();
  if (tableView_) tableView_->deselectRowAtIndexPath(tableView_->indexPathForSelectedRow(), false);
  UIViewController::viewWillAppear(animated);
}

void RootViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
}

void RootViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
}

void RootViewController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
}

void RootViewController::didReceiveMemoryWarning() {
  UIViewController::didReceiveMemoryWarning();
}

// Nothing to let go: the controller keeps its table for its whole life.
void RootViewController::viewDidUnload() {}

void RootViewController::setBarButton(Side side, const std::string& title, int style,
                                      const std::string& action) {
  auto item = std::make_shared<UIBarButtonItem>(title, style, this, action);
  if (side == Side::right) {
    navigationItem().setRightBarButtonItem(std::move(item));
  } else {
    navigationItem().setLeftBarButtonItem(std::move(item));
  }
}

void RootViewController::setNormalModeButtons(int style, Side firstSide) {
  if (firstSide == Side::right) {
    setBarButton(Side::right, "Backup", style, "backupSpringboard");
    setBarButton(Side::left, "Edit", style, "enterEditMode");
  } else {
    setBarButton(Side::left, "Edit", style, "enterEditMode");
    setBarButton(Side::right, "Backup", style, "backupSpringboard");
  }
}

// Every way out of edit mode closes the update block that enterEditMode opened, once.
void RootViewController::endEditing() {
  if (!tableView_) return;
  tableView_->endUpdates();
  tableView_->setEditing(false, true);
}

void RootViewController::enterEditMode() {
  if (tableView_) {
    if (auto selected = tableView_->indexPathForSelectedRow()) {
      tableView_->deselectRowAtIndexPath(selected, true);
    }
  }
  setBarButton(Side::right, "Rename", UIBarButtonItemStyleDone, "setRename");
  setBarButton(Side::left, "Done", UIBarButtonItemStyleDone, "leaveEditMode");
  if (tableView_) {
    tableView_->setEditing(true, true);
    tableView_->beginUpdates();
  }
}

void RootViewController::leaveEditMode() {
  rename_ = 0;
  setNormalModeButtons(UIBarButtonItemStyleDone, Side::right);
  endEditing();
}

void RootViewController::setRename() {
  rename_ = 1;
  setBarButton(Side::right, "Done", UIBarButtonItemStylePlain, "doneRename");
  setBarButton(Side::left, "Edit", UIBarButtonItemStylePlain, "enterEditMode");
  endEditing();
}

void RootViewController::doneRename() {
  rename_ = 0;
  setNormalModeButtons(UIBarButtonItemStylePlain, Side::right);
}

void RootViewController::commitEditingStyle(UITableView&, int32_t editingStyle,
                                            const NSIndexPath& path) {
  if (editingStyle != UITableViewCellEditingStyleDelete) return;
  const auto row = static_cast<size_t>(path.row());
  if (row < fileList_.size()) {
    const Status deleted = store_.deleteBackup(fileList_[row]);
    if (deleted.ok()) {
      report(deletedText(fileList_[row]), false);
    } else {
      reportFailure("Delete", deleted);
    }
  }
  if (tableView_) tableView_->deleteRowsAtIndexPaths({path}, UITableViewRowAnimationRight);
  updateArray();
  setNormalModeButtons(UIBarButtonItemStylePlain, Side::left);
  endEditing();
}

}  // namespace velmora
