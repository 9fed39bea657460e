#pragma once

#include <memory>
#include <string>

#include "toolkit/geometry.h"

namespace velmora {

// A PNG or JPEG picture known by its file and its size in points (one pixel a point).
// Loading an absent or unreadable file gives no image (null).
class UIImage final {
 public:
  // A resource of the main bundle by file name, such as "navbg.png". Found once, then the
  // same image from the cache for the process's life; main thread only.
  static std::shared_ptr<UIImage> imageNamed(const std::string& name);
  // The picture in the file now. A file read before and unchanged since (same time and
  // size) gives the image read then, without being opened again; main thread only.
  static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);

  CGSize size() const { return size_; }
  const std::string& path() const { return path_; }
  // The file's path inside the main bundle ("rowbg.jpg"), or empty when it lies outside;
  // front-ends fetch bundle images by this name.
  const std::string& resourceName() const { return resourceName_; }

  UIImage(std::string path, std::string resourceName, CGSize size)
      : path_(std::move(path)), resourceName_(std::move(resourceName)), size_(size) {}

 private:
  std::string path_;
  std::string resourceName_;
  CGSize size_;
};

}  // namespace velmora
