#pragma once

#include <string>

#include "toolkit/ui_font.h"
#include "toolkit/ui_view.h"

namespace velmora {

// Keyboard settings as the platform numbers them. The page shows a real input, so they are
// kept and shown in the screen model rather than acted on.
enum UIKeyboardType : int {
  UIKeyboardTypeDefault = 0,
  UIKeyboardTypeASCIICapable = 1,
  UIKeyboardTypeNumbersAndPunctuation = 2,
};
enum UIKeyboardAppearance : int {
  UIKeyboardAppearanceDefault = 0,
  UIKeyboardAppearanceAlert = 1,
};
enum UITextAutocorrectionType : int {
  UITextAutocorrectionTypeDefault = 0,
  UITextAutocorrectionTypeNo = 1,
  UITextAutocorrectionTypeYes = 2,
};

// A one-line editable text with a placeholder shown while it is empty. Typed text replaces
// its text (a front-end's input sends the whole value).
class UITextField final : public UIView {
 public:
  explicit UITextField(CGRect frame = CGRectZero);

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
  const UIFont& font() const { return font_; }
  void setFont(UIFont font) { font_ = std::move(font); }

  int keyboardType() const { return keyboardType_; }
  void setKeyboardType(int type) { keyboardType_ = type; }
  int keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(int appearance) { keyboardAppearance_ = appearance; }
  int autocorrectionType() const { return autocorrectionType_; }
  void setAutocorrectionType(int type) { autocorrectionType_ = type; }

  // A tap gives the field the focus, which it has anyway as the one field on screen.
  bool handleTap(CGPoint point) override;
  bool respondsToTap() const override { return true; }
  // The text it shows: its text, else its placeholder.
  std::string tapText() const override;
  const char* kind() const override { return "textField"; }
  void describe(JsonWriter& entry) const override;
  // One at a time on screen: not worth tracking; written afresh.
  std::optional<uint64_t> displayRevision() const override { return std::nullopt; }

 private:
  std::string text_;
  std::string placeholder_;
  UIFont font_;
  int keyboardType_ = UIKeyboardTypeDefault;
  int keyboardAppearance_ = UIKeyboardAppearanceDefault;
  int autocorrectionType_ = UITextAutocorrectionTypeDefault;
};

}  // namespace velmora
