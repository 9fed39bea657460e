#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/modal_view.h"
#include "toolkit/ns_object.h"
#include "toolkit/ui_text_field.h"

namespace velmora {

class UIAlertView;
class UIButton;
class UILabel;

// What an alert tells its delegate. Every method is optional.
class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  // Just before the alert comes on screen; its subviews exist and may be restyled.
  virtual void willPresentAlertView(UIAlertView& /*alertView*/) {}
  // A button was pressed; the alert closes right after.
  virtual void clickedButtonAtIndex(UIAlertView& /*alertView*/, int /*buttonIndex*/) {}
};

// A modal alert: title, message, optional one-line text fields, and buttons. With a cancel
// button it is button 0 and the other buttons follow from 1; without one the other buttons
// count from 0. Two buttons stand side by side, other counts are stacked (the cancel button
// at the bottom).
//
// Its subviews, rearmost first: 0 the shadow, 1 the white rim, 2 the body panel that fills
// the alert (a background colour set on it tints the whole alert), 3 the gloss, then the
// title, the message, the text fields and the buttons.
//
// show() does not wait. Make it with std::make_shared; the application keeps it while it is
// queued or on screen.
class UIAlertView final : public ModalView {
 public:
  UIAlertView(std::string title, std::string message, UIAlertViewDelegate* delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }

  int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
  // -1 without a cancel button.
  int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
  // Empty for an index that names no button.
  std::string buttonTitleAtIndex(int index) const;

  // Adds a text field holding `value`, with `label` as the hint shown while it is empty.
  void addTextFieldWithValue(std::string value, std::string label);
  // The field at `index` in the order they were added, or null.
  std::shared_ptr<UITextField> textFieldAtIndex(int index) const;

  void show();
  // As a press of the button would: tells the delegate, then closes. An index that names no
  // button closes the alert without telling the delegate.
  void dismissWithClickedButtonIndex(int index, bool animated);

  void layoutSubviews() override;
  const char* kind() const override { return "alert"; }
  void describe(JsonWriter& entry) const override;
  // One at a time on screen: not worth tracking; written afresh.
  std::optional<uint64_t> displayRevision() const override { return std::nullopt; }

 protected:
  void willPresent() override;
  CGRect presentedFrame(CGRect screenBounds) override;

 private:
  std::shared_ptr<UIButton> makeButton(int index);
  // Places the title, message, fields and buttons; gives the height they need.
  CGFloat placeContent();

  std::string title_;
  std::string message_;
  WeakReference<UIAlertViewDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  bool hasCancel_;
  std::shared_ptr<UIView> shadow_;
  std::shared_ptr<UIView> rim_;
  std::shared_ptr<UIView> body_;
  std::shared_ptr<UIView> gloss_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIView> messageScroller_;
  std::shared_ptr<UILabel> messageLabel_;
  std::vector<std::shared_ptr<UITextField>> textFields_;
  std::vector<std::shared_ptr<UIButton>> buttons_;
};

}  // namespace velmora
