/*
 * Builds one table row from stacked subviews and keeps their look in step with a few state flags.
 * Each state setter stores its flag and then runs updateSelectionLook, which swaps backgrounds and
 * label colours, or updateEditingLook, which shows or hides the delete controls and asks for
 * layout. layoutSubviews places everything from the bounds and the editing flags. Taps on the
 * delete controls are passed to the table, which decides and sets the cell's state in return.
 */
#include "toolkit/ui_table_view_cell.h"

#include <algorithm>

#include "toolkit/json_writer.h"
#include "toolkit/ui_table_view.h"
#include "toolkit/ui_table_view_cell_delete_button.h"

namespace velmora {

namespace {

constexpr CGFloat kTextFontSize = 20;
// Editing: the delete control sits in a band at the left that the content moves out of; the
// "Delete" button sits at the right and the content narrows to leave it room.
constexpr CGFloat kEditingInset = 42;
constexpr CGFloat kDeleteControlX = 7;
constexpr CGFloat kDeleteControlSize = 28;
constexpr CGSize kConfirmationSize{64, 30};
constexpr CGFloat kConfirmationMargin = 8;
constexpr CGFloat kSeparatorHeight = 1;
constexpr UIColor kSeparatorColor(0.88f, 0.88f, 0.88f, 1);

// Walks the whole tree, so labels nested inside views the data source added are recoloured too.
void highlightLabels(UIView& view, bool highlighted) {
  if (auto* label = dynamic_cast<UILabel*>(&view)) label->setHighlighted(highlighted);
  for (const auto& subview : view.subviews()) highlightLabels(*subview, highlighted);
}

}  // namespace

UITableViewCell::UITableViewCell(CGRect frame, std::string reuseIdentifier)
    : UIView(frame),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<UIView>()),
      separator_(std::make_shared<UIView>()),
      deleteControl_(std::make_shared<UITableViewCellDeleteButton>(
          UITableViewCellDeleteButton::Role::control)),
      deleteConfirmation_(std::make_shared<UITableViewCellDeleteButton>(
          UITableViewCellDeleteButton::Role::confirmation)) {
  // Taps on the row's content reach the cell, and through it the table.
  contentView_->setUserInteractionEnabled(false);
  separator_->setBackgroundColor(kSeparatorColor);
  separator_->setUserInteractionEnabled(false);
  // Hidden until the table applies its separator style, so a cell outside a table shows no line.
  separator_->setHidden(true);
  // The order of adding is the stacking order: the separator and delete controls lie over the
  // content.
  addSubview(contentView_);
  addSubview(separator_);
  addSubview(deleteControl_);
  addSubview(deleteConfirmation_);
  updateEditingLook();
}

std::shared_ptr<UIImage> UITableViewCell::image() const {
  return imageView_ ? imageView_->image() : nullptr;
}

void UITableViewCell::setImage(std::shared_ptr<UIImage> image) {
  if (!imageView_) {
    imageView_ = std::make_shared<UIImageView>(nullptr);
    // Index 0 keeps the image behind the text label, whichever of the two was made first.
    contentView_->insertSubviewAtIndex(imageView_, 0);
  }
  imageView_->setImage(std::move(image));
  setNeedsLayout();
}

const std::shared_ptr<UILabel>& UITableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<UILabel>();
    textLabel_->setFont(UIFont::boldSystemFontOfSize(kTextFontSize));
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setHighlightedTextColor(UIColor::whiteColor());
    contentView_->addSubview(textLabel_);
    // A label made while the cell is selected must take the highlighted colour at once.
    updateSelectionLook();
    setNeedsLayout();
  }
  return textLabel_;
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Goes behind everything, including a selected background set earlier, which moves up to index
  // 1.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  updateSelectionLook();
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    // Directly in front of the background view if there is one, otherwise rearmost, so it never
    // covers the content.
    insertSubviewAtIndex(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  }
  updateSelectionLook();
}

void UITableViewCell::setSelected(bool selected, bool) {
  setDisplayed(selected_, selected);
  updateSelectionLook();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
  setDisplayed(highlighted_, highlighted);
  updateSelectionLook();
}

void UITableViewCell::setEditing(bool editing, bool) {
  setDisplayed(editing_, editing);
  // Keeps the rule that a confirmation shows only while editing.
  if (!editing) showingDeleteConfirmation_ = false;
  updateEditingLook();
}

void UITableViewCell::setShowingDeleteConfirmation(bool showing) {
  // Asking for it on a cell that is not editing leaves it off, so setEditing has to come first.
  showingDeleteConfirmation_ = showing && editing_;
  updateEditingLook();
}

void UITableViewCell::setSeparatorVisible(bool visible) {
  separator_->setHidden(!visible);
}

void UITableViewCell::prepareForReuse() {
  // Only row state is cleared. Text, image and backgrounds stay from the previous row, so the data
  // source must set whatever differs between rows.
  setSelected(false);
  setHighlighted(false);
  setEditing(false);
  setDeparting(nullptr);
}

void UITableViewCell::updateSelectionLook() {
  const bool shows = selected_ || highlighted_;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!shows);
  // The normal background gives way only if a selected one exists to replace it; otherwise it
  // stays visible under the highlighted labels.
  if (backgroundView_) backgroundView_->setHidden(shows && selectedBackgroundView_);
  highlightLabels(*contentView_, shows);
}

void UITableViewCell::updateEditingLook() {
  deleteControl_->setHidden(!editing_);
  deleteConfirmation_->setHidden(!showingDeleteConfirmation_);
  // The content view's frame depends on both editing flags.
  setNeedsLayout();
}

void UITableViewCell::layoutSubviews() {
  const CGSize size = bounds().size;
  const CGRect whole{{0, 0}, size};
  if (backgroundView_) backgroundView_->setFrame(whole);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(whole);

  const CGFloat left = editing_ ? kEditingInset : 0;
  // The button's width plus a margin on each side, 64 + 16 = 80. A cell 320 wide that is editing
  // with the button open leaves 320 - 42 - 80 = 198 for the content.
  const CGFloat right =
      showingDeleteConfirmation_ ? kConfirmationSize.width + 2 * kConfirmationMargin : 0;
  const CGFloat contentWidth = std::max(size.width - left - right, 0.0f);
  contentView_->setFrame(CGRectMake(left, 0, contentWidth, size.height));

  // The image sits one indentation in, and text one more indentation right of it.
  CGFloat textX = indentationWidth_;
  if (imageView_) {
    const CGSize imageSize = imageView_->image() ? imageView_->image()->size() : CGSize{};
    imageView_->setFrame(CGRectMake(indentationWidth_, (size.height - imageSize.height) / 2,
                                    imageSize.width, imageSize.height));
    // With an indentation of 10, an image 30 wide puts the text at 50. Without an image, or with
    // one of no width, the text starts at 10.
    if (imageSize.width > 0) textX += imageSize.width + indentationWidth_;
  }
  if (textLabel_) {
    textLabel_->setFrame(CGRectMake(textX, 0, std::max(contentWidth - textX, 0.0f), size.height));
  }

  // Spans the cell rather than the content view, so the line does not shrink while editing.
  separator_->setFrame(CGRectMake(0, size.height - kSeparatorHeight, size.width, kSeparatorHeight));
  deleteControl_->setFrame(CGRectMake(kDeleteControlX, (size.height - kDeleteControlSize) / 2,
                                      kDeleteControlSize, kDeleteControlSize));
  // In a cell 320 by 44 the button sits at x 248 and y 7, ending 8 short of the right edge.
  deleteConfirmation_->setFrame(
      CGRectMake(size.width - kConfirmationMargin - kConfirmationSize.width,
                 (size.height - kConfirmationSize.height) / 2, kConfirmationSize.width,
                 kConfirmationSize.height));
  // Labels added since the selection changed draw like the others.
  updateSelectionLook();
}

UIView* UITableViewCell::hitTest(CGPoint point) {
  // Also covers the delete controls inside the cell, since the search never reaches the subviews.
  return departing_ ? nullptr : UIView::hitTest(point);
}

void UITableViewCell::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  if (selected_) entry.member("selected", true);
  if (highlighted_) entry.member("highlighted", true);
  if (editing_) entry.member("editing", true);
  if (departing_) entry.member("departing", departing_);
}

std::string UITableViewCell::tapText() const {
  return contentView_->tapText();
}

void UITableViewCell::deleteButtonTapped(bool confirm) {
  // Only a direct parent counts, which is how the table inserts its cells. A cell in the pool has
  // no superview, so the tap is dropped.
  if (auto* table = dynamic_cast<UITableView*>(superview())) {
    table->deleteControlTapped(*this, confirm);
  }
}

}  // namespace velmora
