/*
 * Adds a label's text and look to the view's description, leaving out alignment, shadow, highlight
 * and line count when they have their usual values.
 */
#include "toolkit/ui_label.h"

#include "toolkit/json_writer.h"

namespace velmora {

UILabel::UILabel(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
}

// A highlighted label with no highlighted colour keeps its normal text colour.
UIColor UILabel::currentTextColor() const {
  return highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
}

void UILabel::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  // Indexed by the UITextAlignment value, so the order matters: 1 gives "center". Values outside 1
  // to 2 write no alignment.
  static const char* const kAlignments[] = {"left", "center", "right"};
  entry.member("text", text_);
  entry.member("textColor", currentTextColor());
  entry.member("font", font_);
  // Absent: left, the usual.
  if (textAlignment_ > 0 && textAlignment_ <= 2) entry.member("align", kAlignments[textAlignment_]);
  // The offset is written only along with a colour; by itself it has no effect on the description.
  if (shadowColor_) {
    entry.key("shadow");
    entry.beginObject();
    entry.member("color", *shadowColor_);
    entry.key("offset");
    entry.beginArray();
    entry.value(shadowOffset_.width);
    entry.value(shadowOffset_.height);
    entry.endArray();
    entry.endObject();
  }
  if (highlighted_) entry.member("highlighted", true);
  if (numberOfLines_ != 1) entry.member("lines", numberOfLines_);
}

}  // namespace velmora
