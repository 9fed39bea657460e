#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "device/path_components.h"

namespace velmora {

// Text and path helpers in the platform's string style. Pure functions.

// Fills each "%@" of `format` with the next argument, in order; "%%" gives "%". A "%@" with
// no argument left stays as it is.
std::string stringWithFormat(std::string_view format,
                             std::initializer_list<std::string_view> arguments);

// The text with the characters markup gives a meaning to (& < > ") written as entities, for
// XML and HTML alike.
std::string stringByEscapingMarkup(std::string_view text);

// The last component of a "/"-separated path (trailing "/" ignored).
std::string lastPathComponent(std::string_view path);
// The text after the last "." of the last component, or empty when it has no ".";
// ".vlmr" has the extension "vlmr".
std::string pathExtension(std::string_view path);
// The path less its last component's final "." and what follows it.
std::string stringByDeletingPathExtension(std::string_view path);
// The paths whose extension equals one of `extensions` exactly (letter case included), in
// their order.
std::vector<std::string> pathsMatchingExtensions(const std::vector<std::string>& paths,
                                                 const std::vector<std::string>& extensions);

}  // namespace velmora
