#pragma once

#include "toolkit/ui_view.h"

namespace velmora {

// The large white spinning wheel of work in progress, drawn on a dark panel. Hidden while it
// is stopped; a front-end turns it while the model says "animating". Takes no touches.
class UIActivityIndicatorView final : public UIView {
 public:
  UIActivityIndicatorView();

  void startAnimating() { setAnimating(true); }
  void stopAnimating() { setAnimating(false); }
  bool isAnimating() const { return animating_; }

  const char* kind() const override { return "activityIndicator"; }
  void describe(JsonWriter& entry) const override;

 private:
  void setAnimating(bool animating);

  bool animating_ = false;
};

}  // namespace velmora
