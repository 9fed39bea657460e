#include "toolkit/ui_label.h"

#include <nlohmann/json.hpp>

namespace velmora {

UILabel::UILabel(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
}

UIColor UILabel::currentTextColor() const {
  return highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
}

void UILabel::describe(nlohmann::json& entry) const {
  UIView::describe(entry);
  static const char* const kAlignments[] = {"left", "center", "right"};
  entry["text"] = text_;
  entry["textColor"] = currentTextColor().toJson();
  entry["font"] = font_.toJson();
  entry["align"] = kAlignments[textAlignment_ >= 0 && textAlignment_ <= 2 ? textAlignment_ : 0];
  if (shadowColor_) {
    entry["shadow"] = {{"color", shadowColor_->toJson()},
                       {"offset", {shadowOffset_.width, shadowOffset_.height}}};
  }
  if (highlighted_) entry["highlighted"] = true;
  if (numberOfLines_ != 1) entry["lines"] = numberOfLines_;
}

}  // namespace velmora
