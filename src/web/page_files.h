#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The page's own files, compiled into the binary so that the page a server hands out always
// belongs to that server. The texts live in page/*.inc as raw string literals.
struct PageFile {
  std::string_view contentType;
  std::string_view body;
};

// The script or the style sheet by its request path ("/page.js", "/page.css"); null for any
// other path.
const PageFile* findPageFile(std::string_view path);

// The page itself, carrying the session's token for the API requests of its script.
std::string pageHtml(std::string_view token);

}  // namespace velmora
