#include "toolkit/ui_image.h"

#include <stb/stb_image.h>

#include "toolkit/ns_bundle.h"

namespace velmora {

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  const auto path = NSBundle::mainBundle().pathForResource(name, "", "");
  return path ? imageWithContentsOfFile(*path) : nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info(path.c_str(), &width, &height, &components)) return nullptr;
  return std::make_shared<UIImage>(
      path, NSBundle::mainBundle().resourceNameForPath(path),
      CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
}

}  // namespace velmora
