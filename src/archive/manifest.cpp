#include "archive/manifest.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/json_text.h"

namespace velmora {

namespace {

bool isDigest(const std::string& text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

const ManifestFile* Manifest::file(std::string_view name) const {
  const auto found = std::ranges::find(files, name, &ManifestFile::name);
  return found == files.end() ? nullptr : &*found;
}

std::uint64_t Manifest::totalSize() const {
  std::uint64_t total = 0;
  for (const ManifestFile& held : files) total += held.size;
  return total;
}

std::string manifestText(const Manifest& manifest) {
  nlohmann::json files = nlohmann::json::array();
  for (const ManifestFile& file : manifest.files) {
    files.push_back({{"name", file.name},
                     {"size", file.size},
                     {"sha256", file.sha256},
                     {"handsetTime", {file.handsetTime.seconds, file.handsetTime.nanoseconds}}});
  }
  return jsonText({{"backup", manifest.entry}, {"pulled", manifest.pulled}, {"files", files}}, 2) +
         "\n";
}

StatusOr<Manifest> parseManifest(std::string_view text, const std::string& what) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  const auto bad = [&what] {
    return Status::InvalidArgument(what, "not a manifest velmora wrote");
  };
  if (!json.is_object() || !json.contains("backup") || !json["backup"].is_string() ||
      !json.contains("pulled") || !json["pulled"].is_string() || !json.contains("files") ||
      !json["files"].is_array()) {
    return bad();
  }
  Manifest manifest{json["backup"].get<std::string>(), json["pulled"].get<std::string>(), {}};
  for (const nlohmann::json& file : json["files"]) {
    if (!file.is_object() || !file.contains("name") || !file["name"].is_string() ||
        !file.contains("size") || !file["size"].is_number_unsigned() || !file.contains("sha256") ||
        !file["sha256"].is_string() || !isDigest(file["sha256"].get<std::string>())) {
      return bad();
    }
    ManifestFile held{file["name"].get<std::string>(),
                      file["size"].get<std::uint64_t>(),
                      file["sha256"].get<std::string>(),
                      {}};
    if (const auto time = file.find("handsetTime");
        time != file.end() && time->is_array() && time->size() == 2 &&
        (*time)[0].is_number_integer() && (*time)[1].is_number_integer()) {
      held.handsetTime = {(*time)[0].get<std::int64_t>(), (*time)[1].get<std::int32_t>()};
    }
    manifest.files.push_back(std::move(held));
  }
  return manifest;
}

}  // namespace velmora
