#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line_options.h"
#include "store/backup_entry.h"
#include "store/backup_store.h"

namespace velmora {

// What each subcommand gets: its options, the device's store, its output, and the refusals
// they share. A refusal is one line on the error stream, "velmora: COMMAND "NAME": REASON"
// ("... "NAME" on root@phone.local:22: REASON" on a device that is not local), and exit
// status 1.
class SubcommandContext final {
 public:
  SubcommandContext(const CommandLineOptions& options, BackupStore& store,
                    const NSFileManager& files, std::string device, std::ostream& out,
                    std::ostream& err)
      : options(options),
        store(store),
        files(files),
        out(out),
        device_(std::move(device)),
        err_(err) {}

  // Returns the exit status 1; without a subject the line names no backup.
  int refuse(std::optional<std::string_view> subject, std::string_view reason) const;
  // The same line for something that went wrong after the work was done.
  void warn(std::optional<std::string_view> subject, std::string_view reason) const;

  // Why the store did not make a change: its refusals of a missing backup and of a taken name
  // in the command line's own words, which name no path; anything else as the store says it.
  static std::string reasonOf(const Status& status);

  // The list entry NAME would have, or none after a refusal; whether it is there is the
  // store's to say, under its lock, when a change is asked.
  std::optional<Entry> entryNamed(const std::string& name) const;
  // The entry of the existing backup NAME, or none after a refusal: for the commands that
  // only read it.
  std::optional<Entry> existingEntry(const std::string& name) const;
  // False after a refusal when the naming policy refuses NAME; whether it is taken is the
  // store's to say.
  bool newNameUsable(const std::string& name) const;

  const CommandLineOptions& options;
  BackupStore& store;
  const NSFileManager& files;
  std::ostream& out;

 private:
  std::string device_;
  std::ostream& err_;
};

// The listing's entries in the order list prints them.
std::vector<std::string> sortedEntries(const NSFileManager& files, std::vector<std::string> entries,
                                       ListOrder order);

int runList(const SubcommandContext& context);
int runShow(const SubcommandContext& context);
int runBackup(const SubcommandContext& context);
int runRestore(const SubcommandContext& context);
int runUndo(const SubcommandContext& context);
// What the restore of NAME (the list entry `entry`) did, printed and turned into the exit
// status: the safety backup's name, then the restart and its check unless --no-restart.
int finishRestore(const SubcommandContext& context, const std::string& name,
                  const std::string& entry, const RestoreBackupResult& result);
int runRename(const SubcommandContext& context);
int runDelete(const SubcommandContext& context);
int runDiff(const SubcommandContext& context);
int runVerify(const SubcommandContext& context);
int runPrune(const SubcommandContext& context);

}  // namespace velmora
