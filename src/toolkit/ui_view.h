#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "toolkit/geometry.h"
#include "toolkit/ui_color.h"

namespace velmora {

// A rectangle in the view tree. A view owns its subviews, kept in one ordered vector from
// rearmost to frontmost; its superview is a plain back pointer that the superview clears when
// it lets go. Views are always held by std::shared_ptr (make them with std::make_shared), so
// that viewWithTag can hand out the receiver itself.
//
// Main thread only, like every toolkit class.
class UIView : public std::enable_shared_from_this<UIView> {
 public:
  explicit UIView(CGRect frame = CGRectZero);
  virtual ~UIView();
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  // Geometry. The bounds' origin is the point of the view's own coordinates drawn at its
  // top-left corner; a scrolling view moves it to scroll its content.
  CGRect frame() const { return frame_; }
  void setFrame(CGRect frame);
  CGRect bounds() const { return CGRect{boundsOrigin_, frame_.size}; }
  void setBoundsOrigin(CGPoint origin);

  int32_t tag() const { return tag_; }
  void setTag(int32_t tag) { tag_ = tag; }

  const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = color; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  CGFloat alpha() const { return alpha_; }
  void setAlpha(CGFloat alpha) { alpha_ = alpha; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }

  // The view tree. addSubview puts the view on top, taking it from any former superview;
  // bringSubviewToFront and sendSubviewToBack ignore a view that is absent or not a subview.
  UIView* superview() const { return superview_; }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<UIView>& view);
  void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<UIView>& view);
  void sendSubviewToBack(const std::shared_ptr<UIView>& view);
  // The receiver if it carries the tag, else the first match depth-first through the
  // subviews from rearmost to frontmost; null when none does.
  std::shared_ptr<UIView> viewWithTag(int32_t tag);
  bool isDescendantOfView(const UIView* view) const;

  // Converts a point in this view's coordinates into those of `view` (null: the root of the
  // tree that holds this view).
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;

  // Layout: layoutSubviews places the subviews; layoutIfNeeded runs it where a change asked
  // for it, through the whole tree below.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  void layoutIfNeeded();

  // Hit testing: the frontmost visible descendant under the point (in this view's
  // coordinates) that takes touches, else this view if it takes them, else null. Hidden
  // views, views that take no touches and nearly transparent ones are skipped.
  virtual UIView* hitTest(CGPoint point);
  virtual bool pointInside(CGPoint point) const;

  // Touches, delivered to the hit view and passed up to the superview while unhandled.
  // A tap is a press and a release on the same view; `point` is in this view's coordinates.
  virtual bool handleTap(CGPoint point);
  // A vertical scroll by dy points (positive moves the content up).
  virtual bool handleScroll(CGFloat dy);

  // Screen model. kind() names the view's sort for front-ends; describe() adds the view's
  // own properties to its entry; tapText() is the text a person sees on it (by default that
  // of the labels inside it), by which scripts and tests find it.
  virtual const char* kind() const { return "view"; }
  virtual void describe(nlohmann::json& entry) const;
  virtual std::string tapText() const;
  // The text this view itself draws (a label's text); empty for plain views.
  virtual std::string shownText() const { return {}; }

 protected:
  // Called after the frame's size changed.
  virtual void frameDidChange() { setNeedsLayout(); }

 private:
  void detachSubview(UIView* view);
  void collectText(std::string& out) const;

  CGRect frame_;
  CGPoint boundsOrigin_;
  int32_t tag_ = 0;
  std::optional<UIColor> backgroundColor_;
  bool hidden_ = false;
  CGFloat alpha_ = 1;
  bool userInteractionEnabled_ = true;
  bool clipsToBounds_ = false;
  bool needsLayout_ = true;
  UIView* superview_ = nullptr;
  std::vector<std::shared_ptr<UIView>> subviews_;
};

}  // namespace velmora
