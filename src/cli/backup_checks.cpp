#include "cli/backup_checks.h"

#include "store/store_paths.h"

namespace velmora {

namespace {

std::string problem(const LiveFile& file, const std::string& verdict) {
  return std::string(file.fileName) + ": " + verdict;
}

bool layoutMalformed(const LayoutReading& layout) {
  return layout.state == LayoutState::kNotPropertyList || layout.state == LayoutState::kUnreadable;
}

bool stackMalformed(const PropertyListCheck& stack) {
  return stack.state != PropertyListState::kAbsent && !stack.wellFormed();
}

}  // namespace

std::vector<std::string> malformedCopies(const BackupPreview& preview) {
  std::vector<std::string> problems;
  if (layoutMalformed(preview.layout)) {
    problems.push_back(problem(*preview.layoutFile, preview.layout.verdict()));
  }
  for (const auto& [file, check] : preview.otherCopies) {
    if (!check.wellFormed()) problems.push_back(problem(*file, check.verdict()));
  }
  if (stackMalformed(preview.stackEntries)) {
    problems.push_back(problem(kStackFile, preview.stackEntries.verdict()));
  }
  return problems;
}

std::vector<std::string> verifyProblems(const BackupPreview& preview) {
  std::vector<std::string> problems = malformedCopies(preview);
  if (preview.layout.state == LayoutState::kNotRecognised) {
    problems.push_back(problem(*preview.layoutFile, preview.layout.verdict()));
  }
  if (preview.reset) problems.push_back(problem(*preview.layoutFile, *preview.reset));
  if (preview.layout.state == LayoutState::kAbsent &&
      preview.stackEntries.state == PropertyListState::kAbsent) {
    problems.push_back("it holds no copy of either live file");
  }
  return problems;
}

}  // namespace velmora
