#pragma once

#include <memory>

#include "toolkit/ui_view.h"

namespace velmora {

class UIApplication;

// What alerts and action sheets share: they are shown through the application, over every
// window and a dimming view, one at a time in the order they were shown; while one is up it
// alone takes touches. A modal view must be held by a std::shared_ptr; from the moment it
// is shown the application keeps it until it closes.
class ModalView : public UIView {
 public:
  // True from the moment it comes on screen until it closes.
  bool isVisible() const { return visible_; }

 protected:
  ModalView() = default;

  // Queues the view; it comes on screen at once when nothing else is up.
  void enqueue();
  // Takes the view off screen; the next queued one comes on.
  void close();

  // Just before the view comes on screen, with its subviews built: tells the delegate. The
  // application then places it at presentedFrame and lays it out.
  virtual void willPresent() = 0;
  // Where the view goes on the screen of `screenBounds` once its content is laid out.
  virtual CGRect presentedFrame(CGRect screenBounds) = 0;

 private:
  friend class UIApplication;
  bool visible_ = false;
  // The application that holds the view while it is queued or on screen.
  UIApplication* presenter_ = nullptr;
};

}  // namespace velmora
