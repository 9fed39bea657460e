/*
 * Implements the view tree: ownership, coordinates, layout, hit testing and the members written
 * for the screen model. Insertion and detaching keep subviews_ and the superview_ back pointers in
 * step, then notify the moved subtree. Adding a subview or, by default, resizing marks a view for
 * layout, and the marks climb towards the root so that layoutIfNeeded can pass over unmarked
 * branches. Frame, hidden state and alpha do not touch the display revision, since describe() here
 * writes none of them.
 */
#include "toolkit/ui_view.h"

#include <algorithm>

#include "toolkit/json_writer.h"
#include "toolkit/ui_window.h"

namespace velmora {

namespace {

// Views fainter than this neither draw for a person nor take touches.
constexpr CGFloat kMinimumHitAlpha = 0.01f;

// Numbers start at 1, so 0 is not handed out; the plain counter relies on the main-thread rule.
uint64_t nextViewId() {
  static uint64_t last = 0;
  return ++last;
}

}  // namespace

UIView::UIView(CGRect frame) : viewId_(nextViewId()), frame_(frame) {}

UIView::~UIView() {
  // A subview held elsewhere can outlive this view, and its raw back pointer would then dangle.
  for (auto& view : subviews_) view->superview_ = nullptr;
}

void UIView::setFrame(CGRect frame) {
  // A pure move leaves the size as it was, so it asks for no new layout.
  const bool resized = frame.size != frame_.size;
  frame_ = frame;
  if (resized) frameDidChange();
}

void UIView::setBoundsOrigin(CGPoint origin) {
  boundsOrigin_ = origin;
}

void UIView::setBorder(std::optional<UIColor> color, CGFloat width) {
  setDisplayed(borderColor_, color);
  // Without a colour the width is stored as 0, whatever the caller passed.
  setDisplayed(borderWidth_, color ? width : 0);
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  insertSubviewAtIndex(view, subviews_.size());
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index) {
  if (!view || view.get() == this) return;
  const std::shared_ptr<UIView> keep = view;
  if (view->superview_) view->superview_->detachSubview(view.get());
  // Clamped after the detach, which shortens the list when the view was already here: with three
  // subviews, adding the first again at index 3 puts it at index 2.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = this;
  // A view that arrives with layout pending is reached only if this view and those above it are
  // marked too.
  setNeedsLayout();
  view->notifyWindowChange();
}

void UIView::removeFromSuperview() {
  if (superview_) superview_->detachSubview(this);
}

void UIView::detachSubview(UIView* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  // The list may be the last owner, and the view must survive the erase to be notified. Its back
  // pointer is cleared before that, so its window() no longer finds the old window.
  const std::shared_ptr<UIView> detached = *it;
  detached->superview_ = nullptr;
  subviews_.erase(it);
  detached->notifyWindowChange();
}

void UIView::notifyWindowChange() {
  didMoveToWindow();
  // Copy: a handler may change the tree.
  const auto views = subviews_;
  for (auto& view : views) view->notifyWindowChange();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (!view || it == subviews_.end()) return;
  // Moves one entry to the end and keeps the order of the others: bringing A forward in A, B, C
  // gives B, C, A.
  std::rotate(it, it + 1, subviews_.end());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (!view || it == subviews_.end()) return;
  std::rotate(subviews_.begin(), it, it + 1);
}

std::shared_ptr<UIView> UIView::viewWithTag(int32_t tag) {
  if (tag_ == tag) return shared_from_this();
  for (auto& view : subviews_) {
    if (auto found = view->viewWithTag(tag)) return found;
  }
  return nullptr;
}

bool UIView::isDescendantOfView(const UIView* view) const {
  for (const UIView* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

UIWindow* UIView::window() const {
  for (const UIView* v = this; v; v = v->superview_) {
    if (auto* window = dynamic_cast<const UIWindow*>(v)) return const_cast<UIWindow*>(window);
  }
  return nullptr;
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
  for (const UIView* v = this; v && v != view; v = v->superview_) {
    // One step up the tree: the point (5, 5) in a view with frame origin (10, 100) and bounds
    // origin (0, 20) becomes (15, 85) in its superview.
    point.x += v->frame_.origin.x - v->boundsOrigin_.x;
    point.y += v->frame_.origin.y - v->boundsOrigin_.y;
    if (!v->superview_ && view) {
      // `view` is not an ancestor: go through the root's coordinates.
      return view->convertPointFromView(point, nullptr);
    }
  }
  return point;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  const CGPoint inRoot = view ? view->convertPointToView(point, nullptr) : point;
  // Conversion to the root is a pure shift, so subtracting where this view's (0, 0) lands there
  // undoes it.
  const CGPoint origin = convertPointToView(CGPoint{0, 0}, nullptr);
  return CGPoint{inRoot.x - origin.x, inRoot.y - origin.y};
}

void UIView::setNeedsLayout() {
  needsLayout_ = true;
  for (UIView* view = this; view && !view->subtreeNeedsLayout_; view = view->superview_) {
    view->subtreeNeedsLayout_ = true;
  }
}

void UIView::layoutIfNeeded() {
  if (!subtreeNeedsLayout_) return;
  // Cleared first: a view that a layout below marks again is laid out by the next pass.
  subtreeNeedsLayout_ = false;
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
  }
  // By index, each held while it lays out: a subview's layout may add or remove its
  // siblings, and copying the list for every view of every layout costs more than the rest.
  for (size_t i = 0; i < subviews_.size(); ++i) {
    if (!subviews_[i]->subtreeNeedsLayout_) continue;
    const std::shared_ptr<UIView> view = subviews_[i];
    view->layoutIfNeeded();
  }
}

bool UIView::pointInside(CGPoint point) const {
  return bounds().contains(point);
}

UIView* UIView::hitTest(CGPoint point) {
  if (hidden_ || alpha_ < kMinimumHitAlpha) return nullptr;
  const bool inside = pointInside(point);
  // Without clipping the search goes on, so a subview that sticks out of this view can still be
  // hit.
  if (clipsToBounds_ && !inside) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    UIView* child = it->get();
    // The inverse of the step in convertPointToView, from this view's coordinates into the
    // child's.
    const CGPoint local{point.x - child->frame_.origin.x + child->boundsOrigin_.x,
                        point.y - child->frame_.origin.y + child->boundsOrigin_.y};
    if (UIView* hit = child->hitTest(local)) return hit;
  }
  // Touches being off rules out this view alone; its subviews have already had their chance above.
  return inside && userInteractionEnabled_ ? this : nullptr;
}

bool UIView::handleTap(CGPoint) {
  return false;
}

bool UIView::handleScroll(CGFloat) {
  return false;
}

void UIView::describe(JsonWriter& entry) const {
  if (tag_ != 0) entry.member("tag", tag_);
  // A clear colour draws nothing, as no colour does.
  if (backgroundColor_ && backgroundColor_->alpha() > 0) {
    entry.member("background", *backgroundColor_);
  }
  if (gradient_) {
    entry.key("gradient");
    entry.beginArray();
    gradient_->top.writeTo(entry);
    gradient_->bottom.writeTo(entry);
    entry.endArray();
  }
  if (cornerRadius_ > 0) entry.member("cornerRadius", cornerRadius_);
  if (borderColor_ && borderWidth_ > 0) {
    entry.key("border");
    entry.beginObject();
    entry.member("color", *borderColor_);
    entry.member("width", borderWidth_);
    entry.endObject();
  }
}

std::string UIView::tapText() const {
  std::string text;
  collectText(text);
  return text;
}

void UIView::collectText(std::string& out) const {
  // A hidden view leaves out its whole subtree, not just its own text.
  if (hidden_) return;
  const std::string own = shownText();
  if (!own.empty()) {
    // The space goes only between texts, so labels "Milk" and "2" give "Milk 2" and empty ones add
    // nothing.
    if (!out.empty()) out += ' ';
    out += own;
  }
  for (const auto& view : subviews_) view->collectText(out);
}

}  // namespace velmora
