/*
 * Builds a bottom-edge panel of a title and stacked buttons, works out its height and reports the
 * pressed button to the delegate. The constructor fixes the button order, and that position is the
 * index shared by the titles, the button views, the tap handlers and the delegate call. Showing
 * the sheet records where its bottom edge goes and then queues it; the frame is computed from that
 * edge when asked for. Taps and direct dismissals take the same path, which tells the delegate
 * before closing.
 */
#include "toolkit/ui_action_sheet.h"

#include <algorithm>

#include "toolkit/json_writer.h"
#include "toolkit/text_metrics.h"
#include "toolkit/theme.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"

namespace velmora {

namespace {

namespace look = theme::sheet;

// 320 less 16 on either side, so titles wrap at 288.
constexpr CGFloat kTitleWidth = theme::kScreenWidth - 2 * look::kPadding;
constexpr CGFloat kTitleLineSpacing = 1.25f;

}  // namespace

UIActionSheet::UIActionSheet(std::string title, UIActionSheetDelegate* delegate,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate), titleLabel_(std::make_shared<UILabel>()) {
  if (destructiveButtonTitle) {
    destructiveIndex_ = 0;
    buttonTitles_.push_back(std::move(*destructiveButtonTitle));
  }
  for (auto& other : otherButtonTitles) buttonTitles_.push_back(std::move(other));
  if (cancelButtonTitle) {
    // Read before the push, so the count so far is the index the cancel title is about to take.
    // With one destructive and two other buttons that is 3.
    cancelIndex_ = numberOfButtons();
    buttonTitles_.push_back(std::move(*cancelButtonTitle));
  }

  titleLabel_->setText(title_);
  titleLabel_->setFont(UIFont::systemFontOfSize(look::kTitleFontSize));
  titleLabel_->setTextAlignment(UITextAlignmentCenter);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setHidden(title_.empty());
  addSubview(titleLabel_);

  for (int index = 0; index < numberOfButtons(); ++index) {
    const UIButtonStyle style = index == destructiveIndex_ ? UIButtonStyle::sheetDestructive
                                : index == cancelIndex_    ? UIButtonStyle::sheetCancel
                                                           : UIButtonStyle::sheet;
    auto button = std::make_shared<UIButton>(style, buttonTitles_[static_cast<size_t>(index)]);
    // The handler holds a plain this because the sheet owns its buttons; a shared pointer here
    // would form a cycle and keep the sheet alive.
    button->setTapHandler([this, index] { dismissWithClickedButtonIndex(index, true); });
    buttons_.push_back(button);
    addSubview(button);
  }
  applyStyle();
}

void UIActionSheet::setActionSheetStyle(int style) {
  style_ = style;
  applyStyle();
}

void UIActionSheet::applyStyle() {
  const bool dark =
      style_ == UIActionSheetStyleBlackTranslucent || style_ == UIActionSheetStyleBlackOpaque;
  UIView::Gradient panel = dark ? look::kBlackTranslucentPanel : look::kDefaultPanel;
  // Opaque black is the translucent gradient with its alpha raised from 0.82 to 1, so a change to
  // those colours alters both black styles.
  if (style_ == UIActionSheetStyleBlackOpaque) {
    panel.top = UIColor(panel.top.red(), panel.top.green(), panel.top.blue(), 1);
    panel.bottom = UIColor(panel.bottom.red(), panel.bottom.green(), panel.bottom.blue(), 1);
  }
  setGradient(panel);
  setBorder(look::kPanelRim, 1);
  titleLabel_->setTextColor(dark ? look::kBlackTranslucentTitleColor : look::kDefaultTitleColor);
}

std::string UIActionSheet::buttonTitleAtIndex(int index) const {
  // Also catches the -1 that cancelButtonIndex and destructiveButtonIndex give when there is no
  // such button.
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<size_t>(index)];
}

void UIActionSheet::showInView(const UIView& view) {
  const CGRect bounds = view.bounds();
  const CGPoint bottomLeft =
      view.convertPointToView(CGPoint{bounds.minX(), bounds.maxY()}, nullptr);
  const bool onScreen = view.window() != nullptr;
  // Set before enqueue so that the edge is known by the time the sheet is presented. A view
  // outside a window falls back to the screen's bottom, and a view reaching below the screen is
  // cut off at it.
  bottomEdge_ = onScreen ? std::min(bottomLeft.y, theme::kScreenHeight) : theme::kScreenHeight;
  enqueue();
}

void UIActionSheet::dismissWithClickedButtonIndex(int index, bool) {
  // The delegate may drop the last outside reference to the sheet, and close still has to run on a
  // live object. This needs the sheet to be owned by a shared_ptr.
  const auto keep = shared_from_this();
  if (index >= 0 && index < numberOfButtons()) {
    if (auto delegate = delegate_.lock()) delegate->clickedButtonAtIndex(*this, index);
  }
  close();
}

// Walks y down from the top padding. Without a title, one plain button sits at 16 and a cancel
// button at 78 (16 + 46 + 8 + 8), for a height of 140.
CGFloat UIActionSheet::placeContent() {
  CGFloat y = look::kPadding;
  if (!title_.empty()) {
    const UIFont& font = titleLabel_->font();
    const CGFloat height =
        wrappedLineCount(title_, font, kTitleWidth) * font.pointSize() * kTitleLineSpacing;
    titleLabel_->setFrame(CGRectMake(look::kPadding, y, kTitleWidth, height));
    y += height + look::kButtonSpacing;
  }
  const CGFloat x = (theme::kScreenWidth - look::kButtonWidth) / 2;
  for (int index = 0; index < numberOfButtons(); ++index) {
    // A cancel button that stands alone gets no extra gap, as there is nothing above to set it
    // apart from.
    if (index == cancelIndex_ && index > 0) y += look::kCancelGap;
    buttons_[static_cast<size_t>(index)]->setFrame(
        CGRectMake(x, y, look::kButtonWidth, look::kButtonHeight));
    y += look::kButtonHeight + look::kButtonSpacing;
  }
  // Takes back the spacing added after the last item before adding the bottom padding.
  return y - look::kButtonSpacing + look::kPadding;
}

CGRect UIActionSheet::presentedFrame(CGRect screen) {
  const CGFloat height = placeContent();
  // Zero means that no edge was recorded, and the screen's bottom is used. A sheet taller than the
  // room above its edge is pinned to the top of the screen and runs past that edge.
  const CGFloat bottom = bottomEdge_ > 0 ? bottomEdge_ : screen.maxY();
  return CGRectMake(0, std::max(screen.minY(), bottom - height), screen.size.width, height);
}

void UIActionSheet::layoutSubviews() {
  placeContent();
}

void UIActionSheet::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  entry.member("title", title_);
  entry.member("buttons", buttonTitles_);
  entry.member("style", style_);
}

}  // namespace velmora
