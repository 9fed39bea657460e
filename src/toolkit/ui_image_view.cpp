/*
 * Sizes the view from its image, or to zero without one, and describes the image by resource name
 * if it has one.
 */
#include "toolkit/ui_image_view.h"

#include "toolkit/json_writer.h"

namespace velmora {

// The base is initialised before image_, so the size is read before the pointer is moved away.
UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(image ? CGRect{{0, 0}, image->size()} : CGRectZero), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void UIImageView::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  if (image_ && !image_->resourceName().empty()) entry.member("image", image_->resourceName());
}

}  // namespace velmora
