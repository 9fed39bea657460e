#include "platform/ns_string.h"
#include "screen/root_view_controller.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_image_view.h"
#include "toolkit/ui_label.h"

namespace velmora {

namespace {

const std::string kCellIdentifier = "Cell";
constexpr int32_t kRowLabelTag = 1001;
constexpr CGFloat kRowLabelWidth = 250;
constexpr CGFloat kRowLabelHeight = 22;

// Centres the 22-point label in the row's height; computed in the mixed precision that the
// row layout has always used, so every row height gives the same placement as before.
CGFloat rowLabelY(CGFloat rowHeight) {
  const float difference = rowHeight - 66.0f;
  return static_cast<CGFloat>(static_cast<double>(difference) * 0.5 + 22.0);
}

// Right of the icon, two indentation widths in.
CGFloat rowLabelX(CGFloat iconWidth, CGFloat indentationWidth) {
  const double indentation = indentationWidth;
  return static_cast<CGFloat>(static_cast<double>(iconWidth) + (indentation + indentation));
}

std::shared_ptr<UILabel> makeRowLabel(UITableViewCell& cell, CGFloat rowHeight) {
  const auto icon = UIImage::imageNamed("backupicon.png");
  const CGFloat iconWidth = icon ? icon->size().width : 0;
  const CGFloat x = rowLabelX(iconWidth, cell.indentationWidth());
  auto label = std::make_shared<UILabel>(
      CGRectMake(x, rowLabelY(rowHeight), kRowLabelWidth, kRowLabelHeight));
  cell.contentView()->addSubview(label);
  label->setTag(kRowLabelTag);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(UIColor::colorWithRed(0.215f, 0.215f, 0.215f, 1));
  label->setHighlightedTextColor(UIColor::whiteColor());
  label->setFont(UIFont::fontWithName("Helvetica-Bold", 20));
  label->setShadowColor(UIColor::whiteColor());
  label->setShadowOffset(CGSize{0, 1});
  return label;
}

std::shared_ptr<UIImage> loadBackupIcon() {
  const auto path = NSBundle::mainBundle().pathForResource("backupicon", "png", "/");
  return path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
}

}  // namespace

int32_t RootViewController::numberOfSectionsInTableView(UITableView&) {
  return 1;
}

int32_t RootViewController::numberOfRowsInSection(UITableView&, int32_t) {
  return static_cast<int32_t>(fileList_.size());
}

bool RootViewController::canEditRowAtIndexPath(UITableView&, const NSIndexPath&) {
  return true;
}

std::shared_ptr<UITableViewCell> RootViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
  std::shared_ptr<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  std::shared_ptr<UILabel> label;
  if (cell) {
    label = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kRowLabelTag));
  } else {
    cell = std::make_shared<UITableViewCell>(CGRectZero, kCellIdentifier);
    label = makeRowLabel(*cell, table.rowHeight());
  }

  const auto row = static_cast<size_t>(path.row());
  if (label && row < fileList_.size()) {
    label->setText(stringByDeletingPathExtension(stringWithFormat("%@", {fileList_[row]})));
  }
  cell->setImage(loadBackupIcon());
  const auto background = UIImage::imageNamed("rowbg.jpg");
  const auto selectedBackground = UIImage::imageNamed("rowselectionbg.jpg");
  cell->setBackgroundView(std::make_shared<UIImageView>(background));
  cell->setSelectedBackgroundView(std::make_shared<UIImageView>(selectedBackground));
  return cell;
}

}  // namespace velmora
