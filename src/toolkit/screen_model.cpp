#include "toolkit/screen_model.h"

#include <array>
#include <optional>

#include "toolkit/modal_view.h"
#include "toolkit/theme.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_window.h"

namespace velmora {

namespace {

// Views fainter than this are not drawn.
constexpr CGFloat kMinimumVisibleAlpha = 0.01f;

nlohmann::json rectJson(const CGRect& rect) {
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

bool isEmpty(const CGRect& rect) {
  return rect.size.width <= 0 || rect.size.height <= 0;
}

// The view that a tap at `point` ends up with: the hit view or the first of its superviews
// that acts on taps.
const UIView* tapReceiver(UIApplication& application, CGPoint point) {
  for (const UIView* view = application.hitTest(point); view; view = view->superview()) {
    if (view->respondsToTap()) return view;
  }
  return nullptr;
}

// A screen point inside `visible` where a tap reaches `view`: its centre, which one hit test
// settles for nearly every view; only a view partly covered there tries a grid across it.
std::optional<CGPoint> findTapPoint(UIApplication& application, const UIView& view,
                                    const CGRect& visible) {
  constexpr std::array<float, 5> kFractions = {0.5f, 0.25f, 0.75f, 0.1f, 0.9f};
  for (float fy : kFractions) {
    for (float fx : kFractions) {
      const CGPoint point{visible.minX() + visible.size.width * fx,
                          visible.minY() + visible.size.height * fy};
      if (tapReceiver(application, point) == &view) return point;
    }
  }
  return std::nullopt;
}

class ModelBuilder {
 public:
  explicit ModelBuilder(UIApplication& application) : application_(application) {}

  // Adds the view and the visible views below it. `origin` is the screen position of the
  // parent's coordinate origin, `clip` what clipping ancestors leave visible. `reachable` is
  // false under an alert or sheet, where no tap can get through: no tap point is looked for.
  void add(const UIView& view, std::optional<uint64_t> parent, CGPoint origin, CGRect clip,
           CGFloat alpha, bool reachable) {
    alpha *= view.alpha();
    if (view.isHidden() || alpha < kMinimumVisibleAlpha) return;
    const CGRect frame{{origin.x + view.frame().origin.x, origin.y + view.frame().origin.y},
                       view.frame().size};
    nlohmann::json entry = {{"id", view.viewId()},
                            {"kind", view.kind()},
                            {"frame", rectJson(frame)},
                            {"clip", rectJson(clip)},
                            {"alpha", alpha}};
    if (parent) entry["parent"] = *parent;
    view.describe(entry);
    if (reachable && view.respondsToTap() && view.isUserInteractionEnabled()) {
      const CGRect visible = CGRectIntersection(frame, clip);
      if (!isEmpty(visible)) {
        if (auto point = findTapPoint(application_, view, visible)) {
          entry["touchable"] = true;
          entry["tapText"] = view.tapText();
          entry["tapPoint"] = {point->x, point->y};
        }
      }
    }
    views_.push_back(std::move(entry));

    const CGRect childClip = view.clipsToBounds() ? CGRectIntersection(clip, frame) : clip;
    if (isEmpty(childClip)) return;
    const CGPoint childOrigin{frame.origin.x - view.bounds().origin.x,
                              frame.origin.y - view.bounds().origin.y};
    for (const auto& subview : view.subviews()) {
      add(*subview, view.viewId(), childOrigin, childClip, alpha, reachable);
    }
  }

  nlohmann::json take() { return std::move(views_); }

 private:
  UIApplication& application_;
  nlohmann::json views_ = nlohmann::json::array();
};

}  // namespace

nlohmann::json screenModel(UIApplication& application) {
  nlohmann::json model = {{"width", theme::kScreenWidth}, {"height", theme::kScreenHeight}};
  if (const auto style = application.statusBarStyle()) {
    model["statusBar"] = {{"style", *style}, {"height", theme::kStatusBarHeight}};
  } else {
    model["statusBar"] = nullptr;
  }
  model["modal"] = application.visibleModal() != nullptr;
  model["queuedModals"] = application.queuedModalCount();
  ModelBuilder builder(application);
  const bool modal = application.visibleModal() != nullptr;
  for (const auto& window : application.windows()) {
    builder.add(*window, std::nullopt, CGPoint{0, 0}, theme::kScreenBounds, 1, !modal);
  }
  if (modal) {
    builder.add(application.modalLayer(), std::nullopt, CGPoint{0, 0}, theme::kScreenBounds, 1,
                true);
  }
  model["views"] = builder.take();
  return model;
}

}  // namespace velmora
