/*
 * Turns a button style into theme colours and metrics once, in the constructor, and hands them to
 * the view and its title label. The style is not changed after that, so the look is not worked out
 * again. The title text is kept in the label alone; measuring and describing read it from there. A
 * tap runs the handler, while the action name is only reported in the screen model.
 */
#include "toolkit/ui_button.h"

#include <algorithm>

#include "toolkit/json_writer.h"
#include "toolkit/text_metrics.h"
#include "toolkit/theme.h"

namespace velmora {

namespace {

struct ButtonLook {
  UIView::Gradient gradient;
  UIColor border;
  CGFloat cornerRadius;
  CGFloat fontSize;
  UIColor title;
  UIColor titleShadow;
  CGSize titleShadowOffset;
};

ButtonLook lookOf(UIButtonStyle style) {
  namespace bb = theme::bar_button;
  namespace al = theme::alert;
  namespace sh = theme::sheet;
  // Filled by position, so the values must follow the field order of ButtonLook: corner radius and
  // font size share a type, as do border, title and shadow colours, and a swap would still
  // compile.
  const ButtonLook bar{bb::kPlain,      bb::kPlainBorder, bb::kCornerRadius,     bb::kFontSize,
                       bb::kTitleColor, bb::kTitleShadow, bb::kTitleShadowOffset};
  const ButtonLook alert{al::kButton,          al::kButtonBorder, al::kButtonCornerRadius,
                         al::kButtonFontSize,  al::kTextColor,    al::kTextShadow,
                         al::kTextShadowOffset};
  const ButtonLook darkSheet{sh::kCancelButton,
                             sh::kButtonBorder,
                             sh::kButtonCornerRadius,
                             sh::kButtonFontSize,
                             sh::kLightButtonTitle,
                             sh::kLightButtonTitleShadow,
                             sh::kLightButtonTitleShadowOffset};
  switch (style) {
    case UIButtonStyle::barPlain:
      return bar;
    // Differs from the plain bar look in gradient and border; title, font and corners stay shared.
    case UIButtonStyle::barDone: {
      ButtonLook done = bar;
      done.gradient = bb::kDone;
      done.border = bb::kDoneBorder;
      return done;
    }
    case UIButtonStyle::alert:
      return alert;
    case UIButtonStyle::alertCancel: {
      ButtonLook cancel = alert;
      cancel.gradient = al::kCancelButton;
      return cancel;
    }
    case UIButtonStyle::sheet:
      return {sh::kButton,
              sh::kButtonBorder,
              sh::kButtonCornerRadius,
              sh::kButtonFontSize,
              sh::kButtonTitle,
              sh::kButtonTitleShadow,
              sh::kButtonTitleShadowOffset};
    // Starts from the dark cancel look, not the light sheet one, so the title keeps its light
    // colours on the destructive gradient.
    case UIButtonStyle::sheetDestructive: {
      ButtonLook destructive = darkSheet;
      destructive.gradient = sh::kDestructiveButton;
      return destructive;
    }
    case UIButtonStyle::sheetCancel:
      return darkSheet;
  }
  // Reached only by a value outside the enum; buttonStyleName falls back to the same style.
  return bar;
}

}  // namespace

const char* buttonStyleName(UIButtonStyle style) {
  switch (style) {
    case UIButtonStyle::barPlain:
      return "barPlain";
    case UIButtonStyle::barDone:
      return "barDone";
    case UIButtonStyle::alert:
      return "alert";
    case UIButtonStyle::alertCancel:
      return "alertCancel";
    case UIButtonStyle::sheet:
      return "sheet";
    case UIButtonStyle::sheetDestructive:
      return "sheetDestructive";
    case UIButtonStyle::sheetCancel:
      return "sheetCancel";
  }
  return "barPlain";
}

UIButton::UIButton(UIButtonStyle style, const std::string& title, CGRect frame)
    : UIView(frame), style_(style), titleLabel_(std::make_shared<UILabel>()) {
  const ButtonLook look = lookOf(style);
  setGradient(look.gradient);
  // ButtonLook carries no border width: alert and sheet buttons use the bar button's too.
  setBorder(look.border, theme::bar_button::kBorderWidth);
  setCornerRadius(look.cornerRadius);
  titleLabel_->setText(title);
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(look.fontSize));
  titleLabel_->setTextColor(look.title);
  titleLabel_->setShadowColor(look.titleShadow);
  titleLabel_->setShadowOffset(look.titleShadowOffset);
  titleLabel_->setTextAlignment(UITextAlignmentCenter);
  // Keeps the label from covering the button's gradient, as it fills the whole button.
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  addSubview(titleLabel_);
}

// Padding counts on both sides: a 40 point title with padding 10 would need 60. A short or empty
// title gets the minimum width.
CGFloat UIButton::fittingWidth() const {
  const CGFloat width =
      textWidth(title(), titleLabel_->font()) + 2 * theme::bar_button::kTitlePadding;
  return std::max(width, theme::bar_button::kMinimumWidth);
}

// Without a handler the tap is reported as not handled.
bool UIButton::handleTap(CGPoint) {
  if (!handler_) return false;
  // Copy: the handler may replace this button, and with it the handler.
  const auto handler = handler_;
  handler();
  return true;
}

void UIButton::layoutSubviews() {
  titleLabel_->setFrame(bounds());
}

// Adding the two makes a change in either one show: if the view is at 3 and the label goes from 5
// to 6, the sum goes from 8 to 9. Both optionals are read unchecked, so each must hold a value.
std::optional<uint64_t> UIButton::displayRevision() const {
  return *UIView::displayRevision() + *titleLabel_->displayRevision();
}

void UIButton::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  entry.member("style", buttonStyleName(style_));
  entry.member("title", title());
  if (!actionName_.empty()) entry.member("action", actionName_);
}

}  // namespace velmora
