#include "web/bundle_images.h"

#include <fstream>
#include <sstream>

#include "web/page_constants.h"

namespace velmora {

StatusOr<BundleImageBytes> readBundleImages(const std::string& folder) {
  BundleImageBytes images;
  for (const auto& image : page::kBundleImages) {
    const std::string path = folder + "/" + std::string(image.name);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || content.str().empty()) {
      return Status::NotFound("the bundle " + folder, "it has no image " + std::string(image.name));
    }
    images.emplace(image.name, content.str());
  }
  return images;
}

}  // namespace velmora
