#include "archive/archive_location.h"

#include <cstdlib>
#include <filesystem>

#include "store/backup_names.h"

namespace velmora {

namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

StatusOr<std::string> archiveFolder(const std::optional<std::string>& option) {
  std::optional<std::string> folder = option ? option : environment("VELMORA_ARCHIVE");
  if (!folder) {
    // Relative values are to be ignored, as the base-directory rules say.
    if (const auto data = environment("XDG_DATA_HOME"); data && data->starts_with('/')) {
      folder = *data + "/velmora/handsets";
    } else if (const auto home = environment("HOME"); home && home->starts_with('/')) {
      folder = *home + "/.local/share/velmora/handsets";
    } else {
      return Status::NotFound("find the archive",
                              "neither XDG_DATA_HOME nor HOME is set; name it with --archive DIR");
    }
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(*folder, error);
  if (error) return Status::InvalidArgument("use the archive " + *folder, error.message());
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

StatusOr<std::string> handsetLabel(const Device& device, const std::string& localRoot) {
  std::string label;
  if (device.local) {
    std::error_code error;
    std::string root = std::filesystem::absolute(localRoot, error).lexically_normal().string();
    while (root.size() > 1 && root.ends_with('/')) root.pop_back();
    label = root == "/" ? "local" : std::filesystem::path(root).filename().string();
  } else {
    label = device.name;
    if (label.ends_with(":22")) label.resize(label.size() - 3);
  }
  if (const std::string problem = backupNameProblem(label, NamePolicy::kCommandLine);
      !problem.empty() || label.starts_with('.')) {
    return Status::InvalidArgument("name the archive of " + device.name,
                                   "\"" + label + "\" cannot be a folder's name here");
  }
  return label;
}

}  // namespace velmora
