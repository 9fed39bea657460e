#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/ns_object.h"
#include "toolkit/ui_color.h"

namespace velmora {

class JsonWriter;
class UIWindow;

// A rectangle in the view tree. A view owns its subviews, kept in one ordered vector from
// rearmost to frontmost; its superview is a plain back pointer that the superview clears when
// it lets go. Views are always held by std::shared_ptr (make them with std::make_shared), so
// that viewWithTag can hand out the receiver itself.
//
// Main thread only, like every toolkit class.
class UIView : public NSObject {
 public:
  explicit UIView(CGRect frame = CGRectZero);
  ~UIView() override;

  std::shared_ptr<UIView> shared_from_this() {
    return std::static_pointer_cast<UIView>(NSObject::shared_from_this());
  }
  std::shared_ptr<const UIView> shared_from_this() const {
    return std::static_pointer_cast<const UIView>(NSObject::shared_from_this());
  }
  std::weak_ptr<UIView> weak_from_this() {
    return std::static_pointer_cast<UIView>(NSObject::weak_from_this().lock());
  }

  // A number that tells this view apart from every other view made in this process.
  uint64_t viewId() const { return viewId_; }

  // Geometry. The bounds' origin is the point of the view's own coordinates drawn at its
  // top-left corner; a scrolling view moves it to scroll its content.
  CGRect frame() const { return frame_; }
  void setFrame(CGRect frame);
  CGRect bounds() const { return CGRect{boundsOrigin_, frame_.size}; }
  void setBoundsOrigin(CGPoint origin);

  int32_t tag() const { return tag_; }
  void setTag(int32_t tag) { setDisplayed(tag_, tag); }

  const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<UIColor> color) { setDisplayed(backgroundColor_, color); }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  CGFloat alpha() const { return alpha_; }
  void setAlpha(CGFloat alpha) { alpha_ = alpha; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }

  // Looks that composite controls (buttons, bars, alert panels) are drawn with: rounded
  // corners, an inner border, and a vertical gradient drawn over the background colour.
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius) { setDisplayed(cornerRadius_, radius); }
  const std::optional<UIColor>& borderColor() const { return borderColor_; }
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorder(std::optional<UIColor> color, CGFloat width);
  struct Gradient {
    UIColor top;
    UIColor bottom;
    bool operator==(const Gradient&) const = default;
  };
  const std::optional<Gradient>& gradient() const { return gradient_; }
  void setGradient(std::optional<Gradient> gradient) { setDisplayed(gradient_, gradient); }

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
  // The window this view lies in (itself for a window), or null.
  UIWindow* window() const;

  // Converts a point in this view's coordinates into those of `view` (null: the root of the
  // tree that holds this view).
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;

  // Layout: layoutSubviews places the subviews; layoutIfNeeded runs it where a change asked
  // for it, through the whole tree below.
  virtual void layoutSubviews() {}
  void setNeedsLayout();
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
  // True for a view that acts on a tap itself (a button, a row, a text field): the screen
  // model marks it touchable, and scripts find it by its tapText.
  virtual bool respondsToTap() const { return false; }

  // Screen model. kind() names the view's sort for front-ends; describe() adds the view's
  // own members to its entry, an open object; tapText() is the text a person sees on it (by default
  // that of the labels inside it), by which scripts and tests find it.
  virtual const char* kind() const { return "view"; }
  virtual void describe(JsonWriter& entry) const;
  // What describe() writes changed: every setter of something it writes says so, and the
  // screen model writes the entry again rather than reuse the one it wrote before.
  void setNeedsDisplay() { ++displayRevision_; }
  // A number that changes whenever what describe() writes changes; none for a view whose
  // entry is written afresh every time.
  virtual std::optional<uint64_t> displayRevision() const { return displayRevision_; }
  virtual std::string tapText() const;
  // The text this view itself draws (a label's text); empty for plain views.
  virtual std::string shownText() const { return {}; }

 protected:
  // Sets a member that describe() writes, and calls setNeedsDisplay() only when it changed:
  // layout sets many of them to what they already are.
  template <typename T, typename U>
  void setDisplayed(T& member, U&& value) {
    if (member == value) return;
    member = std::forward<U>(value);
    setNeedsDisplay();
  }

  // Called after the frame's size changed.
  virtual void frameDidChange() { setNeedsLayout(); }
  // Called on every view of a subtree after it entered or left a window, or after its
  // window came on screen.
  virtual void didMoveToWindow() {}

 private:
  friend class UIWindow;
  void detachSubview(UIView* view);
  void collectText(std::string& out) const;
  void notifyWindowChange();

  uint64_t viewId_;
  CGRect frame_;
  CGPoint boundsOrigin_;
  int32_t tag_ = 0;
  std::optional<UIColor> backgroundColor_;
  bool hidden_ = false;
  CGFloat alpha_ = 1;
  bool userInteractionEnabled_ = true;
  bool clipsToBounds_ = false;
  CGFloat cornerRadius_ = 0;
  std::optional<UIColor> borderColor_;
  CGFloat borderWidth_ = 0;
  std::optional<Gradient> gradient_;
  bool needsLayout_ = true;
  // This view or one below it needs layout: layoutIfNeeded() leaves every other subtree
  // alone. Set on every view from a changed one up to the first already marked, which is
  // either marked up to the root too or still to be walked by the layout under way.
  bool subtreeNeedsLayout_ = true;
  uint64_t displayRevision_ = 0;
  UIView* superview_ = nullptr;
  std::vector<std::shared_ptr<UIView>> subviews_;
};

}  // namespace velmora
