#include "platform/ns_string.h"

#include <algorithm>

namespace velmora {

namespace {

// The last component's start and end within the path, a trailing "/" left out.
std::pair<size_t, size_t> lastComponentBounds(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.substr(0, end).rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  return {std::min(start, end), end};
}

}  // namespace

std::string stringWithFormat(std::string_view format,
                             std::initializer_list<std::string_view> arguments) {
  std::string text;
  auto argument = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == '@' && argument != arguments.end()) {
        text += *argument++;
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

std::string stringByEscapingMarkup(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string lastPathComponent(std::string_view path) {
  const auto [start, end] = lastComponentBounds(path);
  return std::string(path.substr(start, end - start));
}

std::string pathExtension(std::string_view path) {
  const auto [start, end] = lastComponentBounds(path);
  const std::string_view name = path.substr(start, end - start);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string stringByDeletingPathExtension(std::string_view path) {
  const auto [start, end] = lastComponentBounds(path);
  const size_t dot = path.substr(start, end - start).rfind('.');
  if (dot == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, start + dot));
}

std::vector<std::string> pathsMatchingExtensions(const std::vector<std::string>& paths,
                                                 const std::vector<std::string>& extensions) {
  std::vector<std::string> matching;
  for (const auto& path : paths) {
    if (std::ranges::find(extensions, pathExtension(path)) != extensions.end()) {
      matching.push_back(path);
    }
  }
  return matching;
}

}  // namespace velmora
