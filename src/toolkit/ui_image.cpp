#include "toolkit/ui_image.h"

#include <map>
#include <utility>

#include <stb/stb_image.h>

#include "toolkit/ns_bundle.h"

namespace velmora {

namespace {

// Images found by name, per bundle folder; a name not found is looked for again next time.
std::map<std::pair<std::string, std::string>, std::shared_ptr<UIImage>>& namedImages() {
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<UIImage>> images;
  return images;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  const NSBundle& bundle = NSBundle::mainBundle();
  auto key = std::make_pair(bundle.bundlePath(), name);
  auto& images = namedImages();
  if (const auto found = images.find(key); found != images.end()) return found->second;
  const auto path = bundle.pathForResource(name, "", "");
  auto image = path ? imageWithContentsOfFile(*path) : nullptr;
  if (image) images.emplace(std::move(key), image);
  return image;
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
