#include "toolkit/ui_text_field.h"

#include <nlohmann/json.hpp>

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

void UITextField::describe(nlohmann::json& entry) const {
  UIView::describe(entry);
  entry["text"] = text_;
  entry["placeholder"] = placeholder_;
  entry["textColor"] = theme::text_field::kTextColor.toJson();
  entry["placeholderColor"] = theme::text_field::kPlaceholderColor.toJson();
  entry["font"] = font_.toJson();
  entry["keyboardType"] = keyboardType_;
  entry["keyboardAppearance"] = keyboardAppearance_;
  entry["autocorrectionType"] = autocorrectionType_;
}

}  // namespace velmora
