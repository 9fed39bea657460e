/*
 * Computes the overlap of two rectangles from their inner edges.
 */
#include "toolkit/geometry.h"

#include <algorithm>

namespace velmora {

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
  const CGFloat x0 = std::max(a.minX(), b.minX());
  const CGFloat y0 = std::max(a.minY(), b.minY());
  const CGFloat x1 = std::min(a.maxX(), b.maxX());
  const CGFloat y1 = std::min(a.maxY(), b.maxY());
  // Rectangles that only touch do not meet: edges at 10 and 10 give no width.
  if (x1 <= x0 || y1 <= y0) return CGRect{a.origin, {0, 0}};
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace velmora
