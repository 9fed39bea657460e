#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The command line's words, parsed once for every mode: the web page (no subcommand), the
// script mode and the subcommands. Options may come before or after the subcommand.

enum class Subcommand {
  kNone,
  kList,
  kShow,
  kBackup,
  kRestore,
  kUndo,
  kRename,
  kDelete,
  kDiff,
  kVerify,
  kPrune,
  kPull,
  kPush,
  kArchive,
  kDevices
};

// What `archive` does: the word after it.
enum class ArchiveAction { kList, kVerify, kPrune };

// The order list prints in: by time (oldest first), by name, or the file system's own.
enum class ListOrder { kTime, kName, kDisk };

struct CommandLineOptions {
  // Every mode.
  std::optional<std::string> root;
  // A handset over SSH instead of a root here, and how to trust and reach it.
  std::optional<std::string> device;
  bool acceptNewHostKey = false;
  std::optional<std::string> identity;
  std::optional<std::string> sshConfig;
  bool demo = false;
  // The sample handset's generation: "classic" (the default) or "current".
  std::string demoGeneration = "classic";
  bool reset = false;
  // The archive on this computer, and one handset's folder in it opened as the device root.
  std::optional<std::string> archive;
  std::optional<std::string> archived;
  std::optional<std::string> restartCommand;
  // How long a restore waits for the home screen after the restart, in seconds.
  std::optional<std::string> settleSeconds;
  std::optional<std::string> restartTimeout;
  std::chrono::seconds restartTimeLimit{30};  // from restartTimeout
  std::optional<std::string> bundle;
  bool help = false;
  bool version = false;
  // Says more on standard error: the connection made to a handset.
  bool verbose = false;
  // Without a subcommand.
  std::optional<std::string> script;
  std::optional<std::string> listen;
  bool open = false;
  // The subcommand, its operands and its own options.
  Subcommand command = Subcommand::kNone;
  std::vector<std::string> operands;
  bool longListing = false;
  bool json = false;
  std::optional<std::string> sort;
  ListOrder listOrder = ListOrder::kTime;  // from sort
  std::optional<std::string> kind;
  std::optional<std::string> name;
  bool noRestart = false;
  bool force = false;
  std::optional<std::string> keep;
  bool dryRun = false;
  // push.
  bool all = false;
  std::optional<std::string> as;
  // archive: its action, the operands after it being handsets.
  ArchiveAction archiveAction = ArchiveAction::kList;
};

struct ParsedCommandLine {
  CommandLineOptions options;
  // Empty when the words make sense; else what is wrong (a usage error).
  std::string error;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& words);

// The usage of one subcommand, or of the whole program for kNone.
std::string usageText(Subcommand command);

// "velmora VERSION".
std::string versionText();

// "list", "backup"...; empty for kNone.
std::string subcommandName(Subcommand command);

}  // namespace velmora
