#pragma once

#include <optional>
#include <string>

#include "toolkit/ui_font.h"
#include "toolkit/ui_view.h"

namespace velmora {

// Text alignment values as the platform numbers them.
enum UITextAlignment : int {
  UITextAlignmentLeft = 0,
  UITextAlignmentCenter = 1,
  UITextAlignmentRight = 2,
};

// Text, one line unless numberOfLines allows more. Takes no touches, so a label over a button
// leaves the button usable. While highlighted (inside a selected row) it draws in its highlighted
// text colour, if any.
class UILabel : public UIView {
 public:
  explicit UILabel(CGRect frame = CGRectZero);

  const std::string& text() const { return text_; }
  void setText(std::string text) { setDisplayed(text_, std::move(text)); }
  const UIColor& textColor() const { return textColor_; }
  void setTextColor(UIColor color) { setDisplayed(textColor_, color); }
  const std::optional<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<UIColor> color) {
    setDisplayed(highlightedTextColor_, color);
  }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setDisplayed(highlighted_, highlighted); }
  int textAlignment() const { return textAlignment_; }
  void setTextAlignment(int alignment) { setDisplayed(textAlignment_, alignment); }
  const UIFont& font() const { return font_; }
  void setFont(UIFont font) { setDisplayed(font_, std::move(font)); }
  const std::optional<UIColor>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<UIColor> color) { setDisplayed(shadowColor_, color); }
  CGSize shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(CGSize offset) { setDisplayed(shadowOffset_, offset); }
  // The most lines the text wraps to within the label's width; 0 means as many as it needs.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines) { setDisplayed(numberOfLines_, lines); }

  // The colour drawn now: the highlighted one while highlighted, else the text colour.
  UIColor currentTextColor() const;

  const char* kind() const override { return "label"; }
  void describe(JsonWriter& entry) const override;
  std::string shownText() const override { return text_; }

 private:
  std::string text_;
  UIColor textColor_ = UIColor::blackColor();
  std::optional<UIColor> highlightedTextColor_;
  bool highlighted_ = false;
  int textAlignment_ = UITextAlignmentLeft;
  UIFont font_ = UIFont::systemFontOfSize(17);
  std::optional<UIColor> shadowColor_;
  CGSize shadowOffset_{0, -1};
  int numberOfLines_ = 1;
};

}  // namespace velmora
