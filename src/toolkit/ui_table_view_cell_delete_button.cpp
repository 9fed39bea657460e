/*
 * Builds one kind of button in two looks, chosen by the role at construction: a rimmed disc around
 * a bar, or a bordered rectangle filled by its title. Both share the gradient and a single mark
 * subview, which layoutSubviews places to suit the size. A tap is passed on only when the
 * superview is a UITableViewCell, and one flag tells that cell which role was tapped.
 */
#include "toolkit/ui_table_view_cell_delete_button.h"

#include "toolkit/json_writer.h"
#include "toolkit/ui_table_view_cell.h"

namespace velmora {

namespace {

constexpr char kDeleteTitle[] = "Delete";
constexpr UIView::Gradient kDeleteGradient{{0.95f, 0.42f, 0.40f, 1}, {0.78f, 0.08f, 0.06f, 1}};
constexpr UIColor kDeleteBorder{0.50f, 0.04f, 0.03f, 1};
constexpr CGFloat kBorderWidth = 1;
constexpr CGFloat kConfirmationCornerRadius = 5;
constexpr CGFloat kTitleFontSize = 14;
constexpr UIColor kTitleShadow{0, 0, 0, 0.5f};
constexpr CGSize kTitleShadowOffset{0, -1};
constexpr UIColor kControlRim{1, 1, 1, 1};
constexpr CGFloat kControlRimWidth = 2;
constexpr CGSize kBarSize{14, 4};

std::shared_ptr<UIView> makeMark(UITableViewCellDeleteButton::Role role) {
  if (role == UITableViewCellDeleteButton::Role::control) {
    auto bar = std::make_shared<UIView>();
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->setCornerRadius(1);
    // With touches off, hitTest passes over the bar and answers with the button around it.
    bar->setUserInteractionEnabled(false);
    return bar;
  }
  auto title = std::make_shared<UILabel>();
  title->setText(kDeleteTitle);
  title->setFont(UIFont::boldSystemFontOfSize(kTitleFontSize));
  title->setTextColor(UIColor::whiteColor());
  title->setTextAlignment(UITextAlignmentCenter);
  title->setShadowColor(kTitleShadow);
  title->setShadowOffset(kTitleShadowOffset);
  return title;
}

}  // namespace

UITableViewCellDeleteButton::UITableViewCellDeleteButton(Role role)
    : role_(role), mark_(makeMark(role)) {
  setGradient(kDeleteGradient);
  if (role == Role::control) {
    setBorder(kControlRim, kControlRimWidth);
  } else {
    // Only this role gets its corner radius here; the control's depends on its size, so
    // layoutSubviews sets it.
    setBorder(kDeleteBorder, kBorderWidth);
    setCornerRadius(kConfirmationCornerRadius);
  }
  addSubview(mark_);
}

void UITableViewCellDeleteButton::layoutSubviews() {
  const CGRect bounds = this->bounds();
  if (role_ == Role::control) {
    // A disc, whatever size the cell gives it.
    setCornerRadius(bounds.size.width / 2);
    // Centres the bar: in a 26 by 26 disc with bounds at 0, it starts at x 13 - 7 = 6 and y 13 - 2
    // = 11.
    mark_->setFrame(CGRectMake(bounds.midX() - kBarSize.width / 2,
                               bounds.midY() - kBarSize.height / 2, kBarSize.width,
                               kBarSize.height));
  } else {
    mark_->setFrame(bounds);
  }
}

bool UITableViewCellDeleteButton::handleTap(CGPoint) {
  // The tap may end the row (a committed deletion): keep this button and its cell alive
  // until the table is done with them.
  const auto self = weak_from_this().lock();
  auto* cell = dynamic_cast<UITableViewCell*>(superview());
  // The cast gives null for a missing superview as well as for one of another type. The tap still
  // counts as handled, so it goes no further up the tree.
  if (!cell) return true;
  const auto keepCell = cell->weak_from_this().lock();
  cell->deleteButtonTapped(role_ == Role::confirmation);
  return true;
}

bool UITableViewCellDeleteButton::respondsToTap() const {
  const auto* cell = dynamic_cast<const UITableViewCell*>(superview());
  return !cell || cell->respondsToTap();
}

void UITableViewCellDeleteButton::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  entry.member("style", role_ == Role::control ? "delete-control" : "delete-confirm");
  if (role_ == Role::confirmation) entry.member("title", kDeleteTitle);
}

std::string UITableViewCellDeleteButton::tapText() const {
  const auto* cell = dynamic_cast<const UITableViewCell*>(superview());
  // The row's text tells the controls of several rows apart: a cell answering "Milk" makes this
  // "Delete Milk".
  if (role_ == Role::confirmation || !cell) return kDeleteTitle;
  return std::string(kDeleteTitle) + " " + cell->tapText();
}

}  // namespace velmora
