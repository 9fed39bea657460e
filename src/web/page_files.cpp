#include "web/page_files.h"

#include <array>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "toolkit/theme.h"
#include "web/page_constants.h"

namespace velmora {

namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kCss = "text/css; charset=utf-8";
constexpr std::string_view kScript = "text/javascript; charset=utf-8";

std::string makeConstantsModule() {
  nlohmann::json images = nlohmann::json::array();
  for (const auto& image : page::kBundleImages) images.push_back(image.name);
  const std::pair<const char*, nlohmann::json> constants[] = {
      {"SCREEN_WIDTH", theme::kScreenWidth},   {"SCREEN_HEIGHT", theme::kScreenHeight},
      {"MAX_TEXT_BYTES", page::kMaxTextBytes}, {"MAX_SCROLL", page::kMaxScroll},
      {"TOKEN_HEADER", page::kTokenHeader},    {"BUNDLE_IMAGES", images},
      {"BAR_BUTTON_FONT_SIZE", theme::bar_button::kFontSize},
  };
  std::string module = "// Made by the server from the constants it shares with the page.\n";
  for (const auto& [name, value] : constants) {
    module += "export const " + std::string(name) + " = " + value.dump() + ";\n";
  }
  return module;
}

const std::string& constantsModule() {
  static const std::string module = makeConstantsModule();
  return module;
}

const std::array<std::pair<std::string_view, PageFile>, 8>& files() {
  static const std::array<std::pair<std::string_view, PageFile>, 8> kFiles{{
      {"/",
       {
           kHtml,
#include "web/page/index.html.inc"
       }},
      {"/page.css",
       {
           kCss,
#include "web/page/page.css.inc"
       }},
      {"/main.js",
       {
           kScript,
#include "web/page/main.js.inc"
       }},
      {"/transport.js",
       {
           kScript,
#include "web/page/transport.js.inc"
       }},
      {"/drawing.js",
       {
           kScript,
#include "web/page/drawing.js.inc"
       }},
      {"/input.js",
       {
           kScript,
#include "web/page/input.js.inc"
       }},
      {"/side_panel.js",
       {
           kScript,
#include "web/page/side_panel.js.inc"
       }},
      {"/constants.js", {kScript, constantsModule()}},
  }};
  return kFiles;
}

}  // namespace

const PageFile* findPageFile(std::string_view path) {
  for (const auto& [name, file] : files()) {
    if (name == path) return &file;
  }
  return nullptr;
}

}  // namespace velmora
