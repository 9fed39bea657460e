#include "cli/subcommand_table.h"

#include <algorithm>

#include "cli/subcommand_context.h"

namespace velmora {

namespace {

constexpr SubcommandInfo kSubcommands[] = {
    {Subcommand::kList, "list", 0, "list [--long] [--json] [--sort time|name|disk]",
     "Prints the backups one name a line, oldest first; --sort name orders them by name and\n"
     "  --sort disk as the file system lists them (the screen's order). --long adds the\n"
     "  modification time and the live files each holds with their sizes; --json prints a\n"
     "  JSON array in the same order.",
     false, runList},
    {Subcommand::kShow, "show", 1, "show NAME [--json]",
     "Draws the backup's home-screen pages and dock as grids of four columns, with the\n"
     "  apps' labels where they are known, then lists the apps it places that are not\n"
     "  installed; --json prints the layout as JSON.",
     false, runShow},
    {Subcommand::kBackup, "backup", 0, "backup [--kind all|home-screen|stacks] [--name NAME]",
     "Backs up the live files of the kind (default all) under NAME, or else under the\n"
     "  date stamp, and prints the name of the backup made.",
     true, runBackup},
    {Subcommand::kRestore, "restore", 1, "restore NAME [--no-restart] [--force]",
     "Saves the live files into a new safety backup, puts the backup's copies in their\n"
     "  place, restarts the home screen unless --no-restart, and prints the safety backup's\n"
     "  name. A backup whose copies are not well-formed property lists is refused unless\n"
     "  --force; one that places apps not installed is restored with a warning.",
     true, runRestore},
    {Subcommand::kUndo, "undo", 0, "undo [--no-restart]",
     "Undoes the last restore, from this run or an earlier one: restores the safety backup\n"
     "  it made, itself through a new safety backup (so a second undo undoes the first),\n"
     "  restarts the home screen unless --no-restart and prints the new safety backup's\n"
     "  name. Exits 1 when there is no restore to undo.",
     true, runUndo},
    {Subcommand::kRename, "rename", 2, "rename NAME NEW", "Gives the backup NAME the name NEW.",
     true, runRename},
    {Subcommand::kDelete, "delete", 1, "delete NAME", "Deletes the backup NAME with its copies.",
     true, runDelete},
    {Subcommand::kDiff, "diff", 1, "diff NAME [--json]",
     "Tells for each live file whether the backup's copy is the same, differs or is absent,\n"
     "  then how the backup's layout differs from the live one: apps in other places, apps\n"
     "  only in one of them, apps not installed. --json prints both as JSON.",
     false, runDiff},
    {Subcommand::kVerify, "verify", kAnyOperands, "verify [NAME...]",
     "Checks that each copy of the backups named (all of them when none is named) is a\n"
     "  well-formed property list and that the layout is one velmora reads; prints a line\n"
     "  a backup and exits 1 when any fails.",
     false, runVerify},
    {Subcommand::kPrune, "prune", 0, "prune --keep N [--dry-run]",
     "Deletes all but the newest N safety backups (names beginning BACKUP_) by modification\n"
     "  time and prints their names; --dry-run only prints them.",
     true, runPrune},
    {Subcommand::kPull, "pull", kAnyOperands, "pull [NAME...]",
     "Copies the backups named (all of them when none is named) from the device into its\n"
     "  archive on this computer, each whole or not at all, and prints what it pulled. A\n"
     "  backup already archived with the same files is not copied again; one that changed\n"
     "  on the device is pulled anew and the archived one kept as \"NAME (pulled DATE)\".\n"
     "  Nothing archived is ever deleted or overwritten. --archive DIR names the archive.",
     false, nullptr},
    {Subcommand::kPush, "push", kAnyOperands, "push NAME... | push NAME --as NEW | push --all",
     "Copies archived backups back to the device, each checked against its manifest first and\n"
     "  made whole or not at all; a name the device already holds is refused (--as NEW puts\n"
     "  the one backup under another name). --all puts every archived backup back, passing\n"
     "  over those already there.",
     true, nullptr},
    {Subcommand::kArchive, "archive", kAnyOperands,
     "archive list | archive verify [HANDSET...] | archive prune --keep N [--dry-run] [HANDSET...]",
     "Works on the archive on this computer, no device needed: list shows each handset with\n"
     "  its backups' count and size and its last pull; verify reads every archived file\n"
     "  against its manifest and exits 1 naming each damaged or missing one; prune deletes all\n"
     "  but the newest N safety backups of each handset named (all when none is).",
     false, nullptr},
    // Needs no device, only usbmuxd; the command line runs it.
    {Subcommand::kDevices, "devices", 0, "devices [--json]",
     "Lists the handsets usbmuxd sees on the cable or the network: the UDID, the connection,\n"
     "  and for one whose host key is known, its fingerprint and label (the comment of its\n"
     "  known_hosts line); --json prints them as JSON.",
     false, nullptr},
};

}  // namespace

std::span<const SubcommandInfo> subcommandTable() {
  return kSubcommands;
}

const SubcommandInfo* findSubcommand(Subcommand command) {
  const auto found = std::ranges::find(kSubcommands, command, &SubcommandInfo::command);
  return found == std::end(kSubcommands) ? nullptr : &*found;
}

const SubcommandInfo* findSubcommand(std::string_view name) {
  const auto found = std::ranges::find(kSubcommands, name, &SubcommandInfo::name);
  return found == std::end(kSubcommands) ? nullptr : &*found;
}

}  // namespace velmora
