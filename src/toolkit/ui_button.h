#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui_label.h"
#include "toolkit/ui_view.h"

namespace velmora {

// The looks a button comes in; each one's colours and metrics are in the theme.
enum class UIButtonStyle {
  barPlain,          // a bordered bar button
  barDone,           // the blue bar button
  alert,             // an alert's button
  alertCancel,       // an alert's cancel button, darker
  sheet,             // an action sheet's button, light
  sheetDestructive,  // red
  sheetCancel,       // dark
};

// A rectangle with a centred one-line title that runs its handler when tapped: the view of a
// bar button item and of each alert and sheet button. The title is a label subview, so a
// front-end draws it like any other label.
class UIButton final : public UIView {
 public:
  UIButton(UIButtonStyle style, const std::string& title, CGRect frame = CGRectZero);

  UIButtonStyle style() const { return style_; }
  const std::string& title() const { return titleLabel_->text(); }
  UILabel& titleLabel() { return *titleLabel_; }

  // What a tap runs. Buttons that send a named action (bar buttons) also carry its name, so
  // that the screen model shows which action a button sends.
  void setTapHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  const std::string& actionName() const { return actionName_; }
  void setActionName(std::string name) { setDisplayed(actionName_, std::move(name)); }

  // The width that shows the whole title with the style's padding, at least the minimum.
  CGFloat fittingWidth() const;

  bool handleTap(CGPoint point) override;
  bool respondsToTap() const override { return true; }
  void layoutSubviews() override;
  const char* kind() const override { return "button"; }
  void describe(JsonWriter& entry) const override;
  // The title written is its label's text, so the label's changes count too.
  std::optional<uint64_t> displayRevision() const override;

 private:
  UIButtonStyle style_;
  std::shared_ptr<UILabel> titleLabel_;
  std::function<void()> handler_;
  std::string actionName_;
};

// The style's name in the screen model: "barPlain", "barDone", "alert", ...
const char* buttonStyleName(UIButtonStyle style);

}  // namespace velmora
