#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>

namespace velmora {

// The place of one table row: its section and its row within the section. A plain value,
// ordered section first, then row; "no row" is an empty std::optional<NSIndexPath>.
class NSIndexPath final {
 public:
  static NSIndexPath indexPathForRow(int32_t row, int32_t section) {
    return NSIndexPath(section, row);
  }

  int32_t section() const { return section_; }
  int32_t row() const { return row_; }

  auto operator<=>(const NSIndexPath&) const = default;

 private:
  NSIndexPath(int32_t section, int32_t row) : section_(section), row_(row) {}

  int32_t section_;
  int32_t row_;
};

// "[section, row]", for logs and test messages.
std::ostream& operator<<(std::ostream& out, const NSIndexPath& path);

}  // namespace velmora
