#include "toolkit/screen_model.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "toolkit/json_writer.h"
#include "toolkit/modal_view.h"
#include "toolkit/theme.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_window.h"

namespace velmora {

namespace {

// Views fainter than this are not drawn.
constexpr CGFloat kMinimumVisibleAlpha = 0.01f;

template <size_t N>
void writeRect(JsonWriter& json, const char (&name)[N], const CGRect& rect) {
  json.key(name);
  json.beginArray();
  json.value(rect.origin.x);
  json.value(rect.origin.y);
  json.value(rect.size.width);
  json.value(rect.size.height);
  json.endArray();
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

// Members written inside an object by `write`, without the braces, to splice into an entry.
// Written over the entry's last text, whose room is reused.
template <typename Write>
void writeMembers(std::string& members, Write write) {
  JsonWriter json(std::move(members));
  json.beginObject();
  write(json);
  json.endObject();
  members = json.take();
  members.pop_back();
  members.erase(0, 1);
}

void describeMembers(std::string& members, const UIView& view) {
  writeMembers(members, [&](JsonWriter& json) { view.describe(json); });
}

// Writes again the parts of an entry's place that differ from what it was written from.
void placeMembers(ScreenModelCache::Entry& kept, const UIView& view,
                  const ScreenModelCache::Placement& placement) {
  const bool first = kept.identity.empty();
  if (first) {
    writeMembers(kept.identity, [&](JsonWriter& json) {
      json.member("id", view.viewId());
      json.member("kind", view.kind());
    });
  }
  const ScreenModelCache::Placement& was = kept.placement;
  if (first || was.frame != placement.frame) {
    if (placement.frame) {
      writeMembers(kept.frame,
                   [&](JsonWriter& json) { writeRect(json, "frame", *placement.frame); });
    } else {
      kept.frame.clear();
    }
  }
  if (first || was.clip != placement.clip || was.alpha != placement.alpha ||
      was.parent != placement.parent) {
    writeMembers(kept.setting, [&](JsonWriter& json) {
      if (placement.clip) writeRect(json, "clip", *placement.clip);
      if (placement.alpha != 1) json.member("alpha", placement.alpha);
      if (placement.parent) json.member("parent", *placement.parent);
    });
  }
  kept.placement = placement;
}

class ModelBuilder {
 public:
  ModelBuilder(UIApplication& application, ScreenModelCache& cache, JsonWriter& json,
               ScreenModel& model)
      : application_(application), cache_(cache), json_(json), model_(model) {}

  // Adds the view and the visible views below it. `origin` is the screen position of the
  // parent's coordinate origin, `clip` what clipping ancestors leave visible, and `parentFrame`
  // and `parentClip` the parent's own (the screen's for a root). `reachable` is false under
  // an alert or sheet, where no tap can get through, and while the application ignores
  // touches: no tap point is looked for.
  void add(const UIView& view, std::optional<uint64_t> parent, CGPoint origin, CGRect clip,
           CGRect parentFrame, CGRect parentClip, CGFloat alpha, bool reachable) {
    alpha *= view.alpha();
    if (view.isHidden() || alpha < kMinimumVisibleAlpha) return;
    const CGRect frame{{origin.x + view.frame().origin.x, origin.y + view.frame().origin.y},
                       view.frame().size};
    json_.beginObject();
    // What the parent's entry says already is left out.
    const auto own = [](const CGRect& rect, const CGRect& parents) {
      return rect == parents ? std::nullopt : std::optional<CGRect>(rect);
    };
    writeKeptMembers(view, {own(frame, parentFrame), own(clip, parentClip), alpha, parent});
    if (std::string_view(view.kind()) == "textField") model_.showsTextField = true;
    if (reachable && view.respondsToTap() && view.isUserInteractionEnabled()) {
      const CGRect visible = CGRectIntersection(frame, clip);
      if (!isEmpty(visible)) {
        if (auto point = findTapPoint(application_, view, visible)) {
          std::string text = view.tapText();
          json_.member("touchable", true);
          json_.member("tapText", text);
          model_.targets.push_back({std::move(text), *point});
          json_.key("tapPoint");
          json_.beginArray();
          json_.value(point->x);
          json_.value(point->y);
          json_.endArray();
        }
      }
    }
    json_.endObject();

    const CGRect childClip = view.clipsToBounds() ? CGRectIntersection(clip, frame) : clip;
    if (isEmpty(childClip)) return;
    const CGPoint childOrigin{frame.origin.x - view.bounds().origin.x,
                              frame.origin.y - view.bounds().origin.y};
    for (const auto& subview : view.subviews()) {
      add(*subview, view.viewId(), childOrigin, childClip, frame, clip, alpha, reachable);
    }
  }

 private:
  void writeKeptMembers(const UIView& view, const ScreenModelCache::Placement& placement) {
    ScreenModelCache::Entry& kept = cache_.entryFor(view.viewId());
    if (kept.identity.empty() || !(kept.placement == placement)) {
      placeMembers(kept, view, placement);
    }
    const std::optional<uint64_t> revision = view.displayRevision();
    if (!revision || kept.revision != revision) {
      kept.revision = revision;
      describeMembers(kept.described, view);
    } else {
#ifndef NDEBUG
      // A setter that forgot setNeedsDisplay() would leave a stale entry on screen.
      std::string now;
      describeMembers(now, view);
      if (kept.described != now) {
        std::fprintf(stderr, "screen model: the %s view %llu changed without saying so\n",
                     view.kind(), static_cast<unsigned long long>(view.viewId()));
        std::abort();
      }
#endif
    }
    json_.splice(kept.identity);
    json_.splice(kept.frame);
    json_.splice(kept.setting);
    json_.splice(kept.described);
  }

  UIApplication& application_;
  ScreenModelCache& cache_;
  JsonWriter& json_;
  ScreenModel& model_;
};

}  // namespace

ScreenModelCache::Entry& ScreenModelCache::entryFor(uint64_t viewId) {
  Entry& entry = entries_[viewId];
  entry.model = model_;
  return entry;
}

void ScreenModelCache::endModel() {
  std::erase_if(entries_, [this](const auto& kept) { return kept.second.model != model_; });
  ++model_;
}

ScreenModel screenModel(UIApplication& application, ScreenModelCache& cache, size_t capacity) {
  ScreenModel model;
  JsonWriter json(capacity);
  json.beginObject();
  json.member("width", theme::kScreenWidth);
  json.member("height", theme::kScreenHeight);
  json.key("statusBar");
  if (const auto style = application.statusBarStyle()) {
    json.beginObject();
    json.member("style", *style);
    json.member("height", theme::kStatusBarHeight);
    json.endObject();
  } else {
    json.null();
  }
  const bool modal = application.visibleModal() != nullptr;
  json.member("modal", modal);
  json.member("queuedModals", static_cast<uint64_t>(application.queuedModalCount()));
  json.key("views");
  json.beginArray();
  ModelBuilder builder(application, cache, json, model);
  const bool takesTouches = !application.isIgnoringInteractionEvents();
  for (const auto& window : application.windows()) {
    builder.add(*window, std::nullopt, CGPoint{0, 0}, theme::kScreenBounds, theme::kScreenBounds,
                theme::kScreenBounds, 1, takesTouches && !modal);
  }
  if (modal) {
    builder.add(application.modalLayer(), std::nullopt, CGPoint{0, 0}, theme::kScreenBounds,
                theme::kScreenBounds, theme::kScreenBounds, 1, takesTouches);
  }
  json.endArray();
  json.endObject();
  cache.endModel();
  model.text = json.take();
  return model;
}

}  // namespace velmora
