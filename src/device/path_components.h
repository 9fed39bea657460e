#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace velmora {

// The non-empty components of a "/"-separated path, in order ("/a//b/" gives a, b). Both
// kinds of file system walk paths this way, one component at a time.
std::deque<std::string> pathComponents(std::string_view path);

}  // namespace velmora
