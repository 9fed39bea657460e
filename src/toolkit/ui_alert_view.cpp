/*
 * Builds a centred alert from a layered backdrop, a title, a message that scrolls when too long,
 * optional text fields and buttons, and reports the pressed button to its delegate. One routine
 * stacks the content and returns the height it needs: presentedFrame uses that height to size and
 * centre the alert, and layoutSubviews runs it again before fitting the backdrop to the final
 * size. Buttons stay the last subviews, which is how a new text field finds its place. Taps and
 * direct dismissals share one path, which calls the delegate before closing.
 */
#include "toolkit/ui_alert_view.h"

#include <algorithm>

#include "toolkit/json_writer.h"
#include "toolkit/text_metrics.h"
#include "toolkit/theme.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"

namespace velmora {

namespace {

namespace look = theme::alert;

// 284 less 14 on either side, so content is 256 wide.
constexpr CGFloat kContentWidth = look::kWidth - 2 * look::kPadding;

// Holds a message too long for the alert and scrolls it.
class MessageScroller final : public UIView {
 public:
  // Scrolls by moving the bounds origin within 0 and the overflow. A label 220 high with an inset
  // of 6 makes 232 of content, so a box of 200 scrolls by at most 32. Returns false only when
  // everything fits; at either end the scroll still counts as handled.
  bool handleScroll(CGFloat dy) override {
    // The message label, with as much space below it as above.
    const CGFloat contentHeight = subviews().empty() ? 0
                                                     : subviews().front()->frame().maxY() +
                                                           subviews().front()->frame().minY();
    const CGFloat limit = std::max<CGFloat>(0, contentHeight - frame().size.height);
    const CGFloat y = std::clamp(bounds().origin.y + dy, CGFloat{0}, limit);
    if (limit <= 0) return false;
    setBoundsOrigin(CGPoint{0, y});
    return true;
  }
};

std::shared_ptr<UILabel> makeTextLabel(const std::string& text, UIFont font) {
  auto label = std::make_shared<UILabel>();
  label->setText(text);
  label->setFont(std::move(font));
  label->setTextColor(look::kTextColor);
  label->setShadowColor(look::kTextShadow);
  label->setShadowOffset(look::kTextShadowOffset);
  label->setTextAlignment(UITextAlignmentCenter);
  label->setBackgroundColor(UIColor::clearColor());
  label->setNumberOfLines(0);
  label->setHidden(text.empty());
  return label;
}

CGFloat textHeight(const UILabel& label, CGFloat width) {
  // wrappedLineCount gives at least 1 even for empty text, so without this test an empty label
  // would take up a line.
  if (label.text().empty()) return 0;
  const CGFloat lineHeight = label.font().pointSize() * look::kLineSpacing;
  // Three lines at 16 points come to 3 * 16 * 1.25 = 60.
  return wrappedLineCount(label.text(), label.font(), width) * lineHeight;
}

std::shared_ptr<UIView> makePanelPart(std::optional<UIColor> color, CGFloat radius) {
  auto view = std::make_shared<UIView>();
  view->setBackgroundColor(color);
  view->setCornerRadius(radius);
  view->setUserInteractionEnabled(false);
  return view;
}

}  // namespace

// The labels read title_ and message_, not the parameters, which have been moved from by then.
// Members initialise in declaration order, so both strings must stay declared ahead of the labels.
UIAlertView::UIAlertView(std::string title, std::string message, UIAlertViewDelegate* delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      message_(std::move(message)),
      delegate_(delegate),
      hasCancel_(cancelButtonTitle.has_value()),
      shadow_(makePanelPart(look::kShadowColor, look::kCornerRadius + look::kShadowSpread)),
      rim_(makePanelPart(std::nullopt, look::kCornerRadius)),
      body_(makePanelPart(look::kBodyColor, look::kCornerRadius - look::kRimWidth)),
      gloss_(makePanelPart(std::nullopt, look::kCornerRadius - look::kRimWidth)),
      titleLabel_(makeTextLabel(title_, UIFont::boldSystemFontOfSize(look::kTitleFontSize))),
      messageScroller_(std::make_shared<MessageScroller>()),
      messageLabel_(makeTextLabel(message_, UIFont::systemFontOfSize(look::kMessageFontSize))) {
  // The cancel title goes first and so has index 0, wherever its button is placed later.
  if (cancelButtonTitle) buttonTitles_.push_back(std::move(*cancelButtonTitle));
  for (auto& other : otherButtonTitles) buttonTitles_.push_back(std::move(other));
  rim_->setBorder(look::kRimColor, look::kRimWidth);
  gloss_->setGradient(look::kGloss);
  messageScroller_->setClipsToBounds(true);
  messageScroller_->setHidden(message_.empty());
  messageScroller_->addSubview(messageLabel_);
  // Backdrop parts go in first, so the text and buttons added after them lie on top. The buttons
  // must come last, because addTextFieldWithValue counts back from the end to find them.
  for (auto* part : {&shadow_, &rim_, &body_, &gloss_}) addSubview(*part);
  addSubview(titleLabel_);
  addSubview(messageScroller_);
  for (int index = 0; index < numberOfButtons(); ++index) {
    buttons_.push_back(makeButton(index));
    addSubview(buttons_.back());
  }
}

std::shared_ptr<UIButton> UIAlertView::makeButton(int index) {
  const UIButtonStyle style =
      index == cancelButtonIndex() ? UIButtonStyle::alertCancel : UIButtonStyle::alert;
  auto button = std::make_shared<UIButton>(style, buttonTitles_[static_cast<size_t>(index)]);
  // A plain this is enough, since the alert owns the button; a shared pointer would keep the alert
  // alive through its own child.
  button->setTapHandler([this, index] { dismissWithClickedButtonIndex(index, true); });
  return button;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<size_t>(index)];
}

void UIAlertView::addTextFieldWithValue(std::string value, std::string label) {
  auto field = std::make_shared<UITextField>();
  field->setText(std::move(value));
  field->setPlaceholder(std::move(label));
  field->setBackgroundColor(theme::text_field::kBackground);
  field->setBorder(theme::text_field::kBorder, 1);
  field->setCornerRadius(theme::text_field::kCornerRadius);
  // Fields go below the message and above the buttons.
  const size_t buttonsStart = subviews().size() - buttons_.size();
  // With eight subviews, two of them buttons, the first field goes in at 6 and the next at 7, so
  // fields keep the order in which they were added.
  insertSubviewAtIndex(field, buttonsStart);
  textFields_.push_back(std::move(field));
  setNeedsLayout();
}

std::shared_ptr<UITextField> UIAlertView::textFieldAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(textFields_.size())) return nullptr;
  return textFields_[static_cast<size_t>(index)];
}

void UIAlertView::show() {
  enqueue();
}

void UIAlertView::dismissWithClickedButtonIndex(int index, bool) {
  // The delegate may drop the last reference to this alert elsewhere.
  const auto keep = shared_from_this();
  // An index that names no button, such as -1, skips the delegate but still closes the alert.
  if (index >= 0 && index < numberOfButtons()) {
    if (auto delegate = delegate_.lock()) delegate->clickedButtonAtIndex(*this, index);
  }
  close();
}

void UIAlertView::willPresent() {
  if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(*this);
}

// Stacks the visible items from the top padding down and returns the total height. It sets frames
// only inside the alert and does not read the alert's own size, so it can run before that size is
// known.
CGFloat UIAlertView::placeContent() {
  CGFloat y = look::kPadding;
  auto place = [&y](UIView& view, CGFloat height) {
    view.setFrame(CGRectMake(look::kPadding, y, kContentWidth, height));
    y += height + look::kSpacing;
  };
  if (!title_.empty()) place(*titleLabel_, textHeight(*titleLabel_, kContentWidth));
  if (!message_.empty()) {
    // Ten lines of 20 are exactly 200 and do not scroll; eleven do. A scrolling message loses 6 on
    // either side, so its height is measured again at 244, where it may wrap into more lines.
    const bool scrolls = textHeight(*messageLabel_, kContentWidth) > look::kMaximumMessageHeight;
    const CGFloat inset = scrolls ? look::kScrollingMessageInset : 0;
    const CGFloat height = textHeight(*messageLabel_, kContentWidth - 2 * inset);
    // The label's top inset also serves as its bottom margin: MessageScroller adds minY once more
    // below the label when it works out how far to scroll.
    messageLabel_->setFrame(CGRectMake(inset, inset, kContentWidth - 2 * inset, height));
    messageScroller_->setBackgroundColor(scrolls ? std::optional(look::kScrollingMessageBackground)
                                                 : std::nullopt);
    messageScroller_->setBorder(look::kScrollingMessageBorder, scrolls ? 1 : 0);
    messageScroller_->setCornerRadius(scrolls ? look::kScrollingMessageCornerRadius : 0);
    place(*messageScroller_, std::min(height + 2 * inset, look::kMaximumMessageHeight));
  }
  for (auto& field : textFields_) place(*field, theme::text_field::kHeight);

  // Only the drawing order is permuted. Rotating turns 0, 1, 2 into 1, 2, 0, while buttons_ keeps
  // the indices that the tap handlers and the delegate use. hasCancel_ guarantees at least one
  // button, so begin() + 1 is valid.
  std::vector<size_t> order(buttons_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (buttons_.size() == 2) {
    // Two buttons share a row, each (256 - 8) / 2 = 124 wide, at x 14 and 146. Index 0, the cancel
    // button if there is one, is on the left.
    const CGFloat width = (kContentWidth - look::kSpacing) / 2;
    for (size_t i = 0; i < 2; ++i) {
      buttons_[i]->setFrame(
          CGRectMake(look::kPadding + static_cast<CGFloat>(i) * (width + look::kSpacing), y, width,
                     look::kButtonHeight));
    }
    // Adds the spacing just as place does, because the return value subtracts one spacing in
    // either case.
    y += look::kButtonHeight + look::kSpacing;
  } else {
    // Stacked, the cancel button at the bottom.
    if (hasCancel_) std::rotate(order.begin(), order.begin() + 1, order.end());
    for (size_t index : order) place(*buttons_[index], look::kButtonHeight);
  }
  // The last item's spacing gives way to the bottom padding.
  return y - look::kSpacing + look::kPadding;
}

CGRect UIAlertView::presentedFrame(CGRect screen) {
  const CGFloat height = placeContent();
  // With a text field the handset's keyboard takes the bottom of the screen.
  const CGFloat top = theme::kStatusBarHeight;
  const CGFloat bottom =
      textFields_.empty() ? screen.maxY() : screen.maxY() - look::kKeyboardHeight;
  // Centres the alert between the status bar and the bottom limit, never above the status bar. On
  // a 480-high screen an alert 200 high sits at 150, or at 42 with a text field, where the limit
  // is 264.
  const CGFloat y = std::max(top, top + (bottom - top - height) / 2);
  return CGRectMake((screen.size.width - look::kWidth) / 2, y, look::kWidth, height);
}

void UIAlertView::layoutSubviews() {
  placeContent();
  // The backdrop follows the frame already given to the alert, so that frame must be set before
  // this runs.
  const CGSize size = frame().size;
  const CGFloat spread = look::kShadowSpread;
  // The shadow is 3 larger on every side and moved down by 2, so it shows 1 above the alert and 5
  // below. It reaches outside the alert's bounds, and clipping the alert would cut it off.
  shadow_->setFrame(
      CGRectMake(-spread, -spread + 2, size.width + 2 * spread, size.height + 2 * spread));
  rim_->setFrame(CGRectMake(0, 0, size.width, size.height));
  const CGFloat inset = look::kRimWidth;
  body_->setFrame(CGRectMake(inset, inset, size.width - 2 * inset, size.height - 2 * inset));
  gloss_->setFrame(CGRectMake(inset, inset, size.width - 2 * inset, look::kGlossHeight));
}

void UIAlertView::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  entry.member("title", title_);
  entry.member("buttons", buttonTitles_);
}

}  // namespace velmora
