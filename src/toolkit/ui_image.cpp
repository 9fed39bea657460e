#include "toolkit/ui_image.h"

#include <cstdint>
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

// Files read before, by path, with the time and size they had then: a file that has not
// changed since is not opened and decoded again.
struct ReadImage {
  struct timespec modified;
  off_t size;
  std::shared_ptr<UIImage> image;

  bool readFrom(const struct stat& file) const {
    return modified.tv_sec == file.st_mtim.tv_sec && modified.tv_nsec == file.st_mtim.tv_nsec &&
           size == file.st_size;
  }
};
std::map<std::string, ReadImage>& readImages() {
  static std::map<std::string, ReadImage> images;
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
  // One stat for both the time and the size: a row asks for its icon each time it is filled.
  struct stat file {};
  auto& images = readImages();
  if (!NSBundle::mainBundle().statFile(path, file) || !S_ISREG(file.st_mode)) {
    images.erase(path);
    return nullptr;
  }
  if (const auto found = images.find(path); found != images.end() && found->second.readFrom(file)) {
    return found->second.image;
  }
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info(path.c_str(), &width, &height, &components)) {
    images.erase(path);
    return nullptr;
  }
  auto image =
      std::make_shared<UIImage>(path, NSBundle::mainBundle().resourceNameForPath(path),
                                CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
  images[path] = {file.st_mtim, file.st_size, image};
  return image;
}

}  // namespace velmora
