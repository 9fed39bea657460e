#pragma once

#include <chrono>

#include "toolkit/geometry.h"
#include "toolkit/ui_color.h"
#include "toolkit/ui_view.h"

// The toolkit's look in one place: every metric and colour of the screen, the navigation bar,
// bar buttons, alerts, their text fields and action sheets. Widgets read these constants and
// nothing else decides how they look.
namespace velmora::theme {

using Gradient = UIView::Gradient;

// The screen and its status bar.
inline constexpr CGFloat kScreenWidth = 320;
inline constexpr CGFloat kScreenHeight = 480;
inline constexpr CGFloat kStatusBarHeight = 20;
inline constexpr CGRect kScreenBounds{{0, 0}, {kScreenWidth, kScreenHeight}};
// What lies below the status bar: a navigation controller's view.
inline constexpr CGRect kApplicationFrame{{0, kStatusBarHeight},
                                          {kScreenWidth, kScreenHeight - kStatusBarHeight}};

// The navigation bar.
inline constexpr CGFloat kNavigationBarHeight = 44;
inline constexpr UIColor kNavigationBarColor{0.43f, 0.52f, 0.63f, 1};

// Bar buttons at the ends of the navigation bar.
namespace bar_button {
inline constexpr CGFloat kHeight = 30;
inline constexpr CGFloat kEdgeMargin = 5;
inline constexpr CGFloat kTitlePadding = 10;
inline constexpr CGFloat kMinimumWidth = 48;
inline constexpr CGFloat kCornerRadius = 5;
inline constexpr CGFloat kBorderWidth = 1;
inline constexpr CGFloat kFontSize = 12;
inline constexpr UIColor kTitleColor{1, 1, 1, 1};
inline constexpr UIColor kTitleShadow{0, 0, 0, 0.5f};
inline constexpr CGSize kTitleShadowOffset{0, -1};
inline constexpr Gradient kPlain{{0.56f, 0.64f, 0.74f, 1}, {0.32f, 0.42f, 0.55f, 1}};
inline constexpr UIColor kPlainBorder{0.20f, 0.26f, 0.34f, 1};
inline constexpr Gradient kDone{{0.40f, 0.60f, 0.95f, 1}, {0.12f, 0.35f, 0.82f, 1}};
inline constexpr UIColor kDoneBorder{0.09f, 0.19f, 0.45f, 1};
}  // namespace bar_button

// The screen dimming behind an alert or a sheet.
inline constexpr UIColor kDimmingColor{0, 0, 0, 0.4f};
// An alert or sheet takes no tap while it animates in.
inline constexpr std::chrono::milliseconds kModalTapDelay{300};

// Alerts: a rounded dark-blue translucent panel with a white rim and a gloss at the top.
namespace alert {
inline constexpr CGFloat kWidth = 284;
inline constexpr CGFloat kScreenMargin = 20;
inline constexpr CGFloat kCornerRadius = 10;
inline constexpr CGFloat kShadowSpread = 3;
inline constexpr UIColor kShadowColor{0, 0, 0, 0.35f};
inline constexpr CGFloat kRimWidth = 2;
inline constexpr UIColor kRimColor{1, 1, 1, 0.9f};
inline constexpr UIColor kBodyColor{0.04f, 0.11f, 0.32f, 0.82f};
inline constexpr CGFloat kGlossHeight = 30;
inline constexpr Gradient kGloss{{1, 1, 1, 0.32f}, {1, 1, 1, 0.04f}};
inline constexpr CGFloat kPadding = 14;
inline constexpr CGFloat kSpacing = 8;
inline constexpr CGFloat kTitleFontSize = 18;
inline constexpr CGFloat kMessageFontSize = 16;
inline constexpr UIColor kTextColor{1, 1, 1, 1};
inline constexpr UIColor kTextShadow{0, 0, 0, 0.6f};
inline constexpr CGSize kTextShadowOffset{0, -1};
inline constexpr CGFloat kLineSpacing = 1.25f;  // line height as a multiple of the font size
// A message taller than this scrolls inside the alert, in a sunken box.
inline constexpr CGFloat kMaximumMessageHeight = 200;
inline constexpr UIColor kScrollingMessageBackground{0, 0, 0, 0.25f};
inline constexpr UIColor kScrollingMessageBorder{1, 1, 1, 0.35f};
inline constexpr CGFloat kScrollingMessageCornerRadius = 4;
inline constexpr CGFloat kScrollingMessageInset = 6;
// Where an alert with a text field sits: above the keyboard of the handset.
inline constexpr CGFloat kKeyboardHeight = 216;
inline constexpr CGFloat kButtonHeight = 43;
inline constexpr CGFloat kButtonCornerRadius = 6;
inline constexpr CGFloat kButtonFontSize = 18;
inline constexpr Gradient kButton{{0.58f, 0.63f, 0.76f, 0.9f}, {0.20f, 0.27f, 0.45f, 0.9f}};
inline constexpr Gradient kCancelButton{{0.32f, 0.35f, 0.43f, 0.9f}, {0.09f, 0.11f, 0.18f, 0.9f}};
inline constexpr UIColor kButtonBorder{1, 1, 1, 0.7f};
}  // namespace alert

// The one-line text field of an alert.
namespace text_field {
inline constexpr CGFloat kHeight = 28;
inline constexpr CGFloat kFontSize = 16;
inline constexpr CGFloat kCornerRadius = 4;
inline constexpr UIColor kBackground{1, 1, 1, 1};
inline constexpr UIColor kBorder{0.35f, 0.35f, 0.38f, 1};
inline constexpr UIColor kTextColor{0, 0, 0, 1};
inline constexpr UIColor kPlaceholderColor{0.6f, 0.6f, 0.6f, 1};
}  // namespace text_field

// Action sheets: a panel across the bottom of the screen with stacked buttons.
namespace sheet {
inline constexpr CGFloat kPadding = 16;
inline constexpr CGFloat kTitleFontSize = 13;
inline constexpr CGFloat kButtonWidth = 272;
inline constexpr CGFloat kButtonHeight = 46;
inline constexpr CGFloat kButtonSpacing = 8;
inline constexpr CGFloat kCancelGap = 8;  // extra space above the cancel button
inline constexpr CGFloat kButtonCornerRadius = 8;
inline constexpr CGFloat kButtonFontSize = 19;
inline constexpr Gradient kDefaultPanel{{0.64f, 0.68f, 0.74f, 0.96f}, {0.42f, 0.47f, 0.55f, 0.96f}};
inline constexpr UIColor kDefaultTitleColor{0.15f, 0.18f, 0.24f, 1};
inline constexpr Gradient kBlackTranslucentPanel{{0.22f, 0.22f, 0.24f, 0.82f}, {0, 0, 0, 0.82f}};
inline constexpr UIColor kBlackTranslucentTitleColor{0.85f, 0.85f, 0.85f, 1};
inline constexpr UIColor kPanelRim{1, 1, 1, 0.25f};
inline constexpr UIColor kButtonBorder{0.12f, 0.12f, 0.14f, 1};
inline constexpr Gradient kButton{{1, 1, 1, 1}, {0.84f, 0.86f, 0.90f, 1}};
inline constexpr UIColor kButtonTitle{0.10f, 0.10f, 0.12f, 1};
inline constexpr UIColor kButtonTitleShadow{1, 1, 1, 0.6f};
inline constexpr CGSize kButtonTitleShadowOffset{0, 1};
inline constexpr Gradient kDestructiveButton{{0.96f, 0.38f, 0.35f, 1}, {0.76f, 0.07f, 0.05f, 1}};
inline constexpr Gradient kCancelButton{{0.36f, 0.36f, 0.40f, 1}, {0.11f, 0.11f, 0.13f, 1}};
inline constexpr UIColor kLightButtonTitle{1, 1, 1, 1};
inline constexpr UIColor kLightButtonTitleShadow{0, 0, 0, 0.5f};
inline constexpr CGSize kLightButtonTitleShadowOffset{0, -1};
}  // namespace sheet

// The working panel (a HUD): a rounded dark square over the screen's middle with a spinning
// wheel above a line or two of text.
namespace hud {
inline constexpr CGSize kSize{160, 140};
inline constexpr CGFloat kCornerRadius = 10;
inline constexpr UIColor kBodyColor{0, 0, 0, 0.75f};
inline constexpr CGFloat kWheelSize = 37;
inline constexpr CGFloat kWheelTop = 26;
inline constexpr CGFloat kTextInset = 10;
inline constexpr CGFloat kTextTop = 74;
inline constexpr CGFloat kTextHeight = 46;
inline constexpr CGFloat kFontSize = 16;
inline constexpr UIColor kTextColor{1, 1, 1, 1};
}  // namespace hud

}  // namespace velmora::theme
