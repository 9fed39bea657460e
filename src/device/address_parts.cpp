#include "device/address_parts.h"

#include <algorithm>

namespace velmora {

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

std::optional<int> parseAddressPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

std::optional<std::string> normalAddressRoot(std::string_view path) {
  std::string root;
  size_t start = 0;
  while (start < path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) {
      root += '/';
      root += part;
    }
    start = end + 1;
  }
  return root.empty() ? "/" : root;
}

StatusOr<AddressParts> splitAddress(std::string_view text, std::string_view scheme,
                                    std::string_view form, const std::string& what) {
  if (hasControlCharacter(text)) return Status::InvalidArgument(what, "holds a control character");
  if (!text.starts_with(scheme)) {
    return Status::InvalidArgument(what, "is not of the form " + std::string(form));
  }
  text.remove_prefix(scheme.size());
  AddressParts parts;
  const size_t slash = text.find('/');
  parts.rest = text.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::optional<std::string> root = normalAddressRoot(text.substr(slash));
    if (!root) return Status::InvalidArgument(what, "has \".\" or \"..\" in its root");
    parts.root = *root;
  }
  if (const size_t at = parts.rest.rfind('@'); at != std::string_view::npos) {
    if (at == 0) return Status::InvalidArgument(what, "has an empty user");
    parts.user = std::string(parts.rest.substr(0, at));
    parts.rest.remove_prefix(at + 1);
  }
  return parts;
}

}  // namespace velmora
