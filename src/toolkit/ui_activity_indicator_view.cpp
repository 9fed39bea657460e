/*
 * A wheel view that starts hidden and ignores touches; starting or stopping it goes through one
 * setter, which changes the animating flag and the visibility together.
 */
#include "toolkit/ui_activity_indicator_view.h"

#include "toolkit/json_writer.h"
#include "toolkit/theme.h"

namespace velmora {

UIActivityIndicatorView::UIActivityIndicatorView()
    : UIView(CGRectMake(0, 0, theme::hud::kWheelSize, theme::hud::kWheelSize)) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

void UIActivityIndicatorView::setAnimating(bool animating) {
  setDisplayed(animating_, animating);
  setHidden(!animating);
}

void UIActivityIndicatorView::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  entry.member("animating", animating_);
}

}  // namespace velmora
