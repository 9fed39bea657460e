#pragma once

#include <memory>

#include "toolkit/ui_image.h"
#include "toolkit/ui_view.h"

namespace velmora {

// Shows one image stretched over its bounds. Takes no touches.
class UIImageView : public UIView {
 public:
  // The frame starts as (0, 0) and the image's size.
  explicit UIImageView(std::shared_ptr<UIImage> image);

  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image) { setDisplayed(image_, std::move(image)); }

  const char* kind() const override { return "image"; }
  void describe(JsonWriter& entry) const override;

 private:
  std::shared_ptr<UIImage> image_;
};

}  // namespace velmora
