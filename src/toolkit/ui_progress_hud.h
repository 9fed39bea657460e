#pragma once

#include <memory>
#include <string>

#include "toolkit/ui_activity_indicator_view.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_view.h"

namespace velmora {

// The panel that says the application is busy with something a person waits for ("Restarting
// the home screen…"): a spinning wheel and a short text in a rounded dark square, centred over
// the view it is shown in. It takes no touches itself; an application that must not act on
// taps meanwhile ignores interaction events for as long as it shows.
class UIProgressHUD final : public UIView {
 public:
  UIProgressHUD();

  const std::string& text() const { return label_->text(); }
  void setText(std::string text) { label_->setText(std::move(text)); }

  // Frontmost in `view`, centred in its bounds, the wheel turning.
  void showInView(UIView& view);
  // Off screen, the wheel stopped.
  void hide();

  const char* kind() const override { return "progressHUD"; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<UIActivityIndicatorView> wheel_;
  std::shared_ptr<UILabel> label_;
};

}  // namespace velmora
