/*
 * Prints the section first: row 3 of section 1 gives "[1, 3]".
 */
#include "toolkit/ns_index_path.h"

#include <ostream>

namespace velmora {

std::ostream& operator<<(std::ostream& out, const NSIndexPath& path) {
  return out << '[' << path.section() << ", " << path.row() << ']';
}

}  // namespace velmora
