#include "web/page_files.h"

#include <array>
#include <utility>

namespace velmora {

namespace {

constexpr std::string_view kHtml =
#include "web/page/index.html.inc"
    ;
constexpr std::string_view kScript =
#include "web/page/page.js.inc"
    ;
constexpr std::string_view kStyle =
#include "web/page/page.css.inc"
    ;

constexpr std::string_view kTokenPlaceholder = "@TOKEN@";

constexpr std::array<std::pair<std::string_view, PageFile>, 2> kFiles{{
    {"/page.js", {"text/javascript; charset=utf-8", kScript}},
    {"/page.css", {"text/css; charset=utf-8", kStyle}},
}};

}  // namespace

const PageFile* findPageFile(std::string_view path) {
  for (const auto& [name, file] : kFiles) {
    if (name == path) return &file;
  }
  return nullptr;
}

std::string pageHtml(std::string_view token) {
  std::string html(kHtml);
  const auto at = html.find(kTokenPlaceholder);
  if (at != std::string::npos) html.replace(at, kTokenPlaceholder.size(), token);
  return html;
}

}  // namespace velmora
