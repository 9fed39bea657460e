#pragma once

#include <string_view>

namespace velmora {

// The page's own files, compiled into the binary so that the page a server hands out always
// belongs to that server: the page, its style sheet and its script modules, plus the module
// /constants.js made from the constants the server and the page share. None holds a secret.
struct PageFile {
  std::string_view contentType;
  std::string_view body;
};

// The file for a request path ("/", "/page.css", "/main.js", ...); null for any other path.
const PageFile* findPageFile(std::string_view path);

}  // namespace velmora
