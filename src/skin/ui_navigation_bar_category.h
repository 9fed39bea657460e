#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/ui_image.h"
#include "toolkit/ui_navigation_bar.h"

namespace velmora {

// The navigation bar skin: a background image as the bar's rearmost subview, so the bar's
// buttons show over it, and a title label with the application's name laid over the whole
// bar as its frontmost subview. Both are ordinary subviews that the bar owns; the tagged
// variant tags them so that they can be found again. An absent image changes nothing.
//
// Main thread only.
namespace UINavigationBarCategory {

// The view tag of the title overlay made by the tagged variant.
inline constexpr int32_t kTitleOverlayTag = 100909090;
// The tag the application gives its bar background view, at launch and at each reset.
inline constexpr int32_t kBarBackgroundTag = 8765309;
// Height of the bar background view, whatever the bar's own height.
inline constexpr CGFloat kBackgroundHeight = 49;

// Skins the bar with tagged views and a clear bar background colour.
void setBackgroundImage(UINavigationBar& bar, const std::shared_ptr<UIImage>& image, int32_t tag);
// Skins the bar with untagged views and a black title; the bar's colour stays as it is.
void setBackgroundImage(UINavigationBar& bar, const std::shared_ptr<UIImage>& image);
// Shows a new image in the bar background view with that tag; its frame stays. Only an
// image view is changed: a tag that names another view (the title, the bar) changes nothing.
void changeBackgroundImage(UINavigationBar& bar, const std::shared_ptr<UIImage>& image,
                           int32_t tag);
// Puts the background view with that tag rearmost and the title overlay frontmost again,
// after the bar gained views (bar buttons) in front of the overlay.
void resetBackground(UINavigationBar& bar, int32_t tag);

}  // namespace UINavigationBarCategory
}  // namespace velmora
