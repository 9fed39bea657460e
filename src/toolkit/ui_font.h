#pragma once

#include <string>

#include "toolkit/geometry.h"

namespace velmora {

class JsonWriter;

// A font by family name and point size. "Helvetica-Bold" and the bold system font both draw
// with a bold Helvetica-like face; the screen model carries family, size and weight.
class UIFont final {
 public:
  static UIFont systemFontOfSize(CGFloat size) { return UIFont("system", size, false); }
  static UIFont boldSystemFontOfSize(CGFloat size) { return UIFont("system", size, true); }
  // A name ending in "-Bold" gives the bold weight of that family.
  static UIFont fontWithName(const std::string& name, CGFloat size);

  const std::string& fontName() const { return name_; }
  CGFloat pointSize() const { return size_; }
  bool isBold() const { return bold_; }

  bool operator==(const UIFont&) const = default;

  // {"family": ..., "size": ..., "bold": ...} for the screen model.
  void writeTo(JsonWriter& json) const;

 private:
  UIFont(std::string name, CGFloat size, bool bold)
      : name_(std::move(name)), size_(size), bold_(bold) {}

  std::string name_;
  CGFloat size_;
  bool bold_;
};

}  // namespace velmora
