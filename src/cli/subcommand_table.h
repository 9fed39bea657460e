#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "cli/command_line_options.h"

namespace velmora {

class SubcommandContext;

// The subcommands, one row each: the parser, the usage, the dispatch and the tests of the
// manual page and the completions all read this table. A new subcommand is a row and its
// function (and its Subcommand value, which the options name their scope by).

// The operand count of a command that takes any number of names.
inline constexpr size_t kAnyOperands = std::numeric_limits<size_t>::max();

struct SubcommandInfo {
  Subcommand command;
  std::string_view name;
  size_t operands;
  std::string_view synopsis;
  std::string_view summary;
  // Whether it changes the backups (a dry run never does): such a command first mends what a
  // stopped run left, and is refused at once on a device that cannot be changed.
  bool changes;
  // None for a command that works on the archive as well, which the command line runs.
  int (*run)(const SubcommandContext& context);
};

// In the order the usage lists them.
std::span<const SubcommandInfo> subcommandTable();
const SubcommandInfo* findSubcommand(Subcommand command);
const SubcommandInfo* findSubcommand(std::string_view name);

}  // namespace velmora
