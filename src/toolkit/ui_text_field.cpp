/*
 * Holds a text, a placeholder and keyboard settings, and writes them with the theme's colours and
 * the font into the screen model. A tap is consumed without changing the field's state.
 */
#include "toolkit/ui_text_field.h"

#include "toolkit/json_writer.h"
#include "toolkit/theme.h"

namespace velmora {

UITextField::UITextField(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(theme::text_field::kFontSize)) {}

bool UITextField::handleTap(CGPoint) {
  return true;
}

std::string UITextField::tapText() const {
  return text_.empty() ? placeholder_ : text_;
}

void UITextField::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  // Both strings are written whichever one is showing, unlike tapText, which picks one.
  entry.member("text", text_);
  entry.member("placeholder", placeholder_);
  entry.member("textColor", theme::text_field::kTextColor);
  entry.member("placeholderColor", theme::text_field::kPlaceholderColor);
  entry.member("font", font_);
  entry.member("keyboardType", keyboardType_);
  entry.member("keyboardAppearance", keyboardAppearance_);
  entry.member("autocorrectionType", autocorrectionType_);
}

}  // namespace velmora
