#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Checks run over a property list's bytes before libplist parses them. Its parsers recurse
// once per nesting level and copy every shared object of a binary list, so a small hostile
// file could exhaust the stack or the memory; these refuse such a file first. Pure functions.

// Deeper than any layout, Info.plist or entries file needs.
inline constexpr std::size_t kDeepestNesting = 256;

// Why the XML text is nested too deeply, or nullopt.
std::optional<std::string> xmlNestingProblem(std::string_view text);

// Why the binary list is malformed, nested too deeply or expands to far more objects than it
// stores, or nullopt.
std::optional<std::string> binaryShapeProblem(std::string_view bytes);

}  // namespace velmora
