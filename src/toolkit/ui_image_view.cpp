#include "toolkit/ui_image_view.h"

#include <nlohmann/json.hpp>

namespace velmora {

UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(image ? CGRect{{0, 0}, image->size()} : CGRectZero), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void UIImageView::describe(nlohmann::json& entry) const {
  UIView::describe(entry);
  if (image_ && !image_->resourceName().empty()) entry["image"] = image_->resourceName();
}

}  // namespace velmora
