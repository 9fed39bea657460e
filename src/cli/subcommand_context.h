#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/command_line_options.h"

namespace velmora {

// What each subcommand gets: its options, its output, and the refusals they share. A refusal
// is one line on the error stream, "velmora: COMMAND "NAME": REASON", and exit status 1.
class SubcommandContext final {
 public:
  SubcommandContext(const CommandLineOptions& options, std::ostream& out, std::ostream& err)
      : options(options), out(out), err_(err) {}

  // Returns the exit status 1; without a subject the line names no backup.
  int refuse(std::optional<std::string_view> subject, std::string_view reason) const;
  // The same line for something that went wrong after the work was done.
  void warn(std::optional<std::string_view> subject, std::string_view reason) const;

  // False after a refusal when the backup root is missing.
  bool backupRootPresent() const;
  // The list entry of the existing backup NAME, or none after a refusal.
  std::optional<std::string> existingEntry(const std::string& name) const;
  // False after a refusal when NAME cannot name a new backup: empty, with "/", or taken.
  bool newNameUsable(const std::string& name) const;

  const CommandLineOptions& options;
  std::ostream& out;

 private:
  std::ostream& err_;
};

int runList(const SubcommandContext& context);
int runBackup(const SubcommandContext& context);
int runRestore(const SubcommandContext& context);
int runRename(const SubcommandContext& context);
int runDelete(const SubcommandContext& context);
int runDiff(const SubcommandContext& context);
int runPrune(const SubcommandContext& context);

}  // namespace velmora
