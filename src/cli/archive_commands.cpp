#include "cli/archive_commands.h"

#include "archive/archive_check.h"
#include "archive/archive_location.h"
#include "archive/archive_overview.h"
#include "archive/pull.h"
#include "archive/push.h"
#include "archive/utc_time.h"
#include "cli/progress_line.h"
#include "cli/subcommand_context.h"
#include "platform/clock.h"
#include "platform/terminal_output.h"
#include "platform/terminal_text.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

std::string counted(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "velmora: archive verify "LABEL": REASON".
int refuseHandset(std::ostream& err, const CommandLineOptions& options, const std::string& label,
                  const std::string& reason) {
  err << "velmora: " << subcommandName(options.command) << " "
      << (options.archiveAction == ArchiveAction::kVerify  ? "verify"
          : options.archiveAction == ArchiveAction::kPrune ? "prune"
                                                           : "list")
      << (label.empty() ? "" : " \"" + terminalText(label) + "\"") << ": " << terminalText(reason)
      << '\n';
  return 1;
}

std::string lastPullText(const std::string& lastPull) {
  const auto time = parseUtcTime(lastPull);
  if (!time) return "no pull finished yet";
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time->time_since_epoch());
  return "last pulled " + localTimeText({seconds.count(), 0});
}

// The line of a pull or push that could not go on; one that never began is only refused.
int reportStop(const SubcommandContext& context, const std::string& stoppedAt, size_t done,
               const Status& status) {
  const std::optional<std::string> subject =
      stoppedAt.empty() ? std::nullopt : std::optional<std::string>(stoppedAt);
  if (!subject && done == 0) return context.refuse(std::nullopt, status.message());
  return context.refuse(subject, "stopped: " + status.message() + "; the " +
                                     counted(done, "backup", "backups") +
                                     " done before stay whole");
}

int runPull(const SubcommandContext& context, const Device& device, HandsetArchive& archive,
            std::ostream& err) {
  PullResult result;
  {
    ProgressLine progress(err, "pulling", standardErrorIsTerminal());
    result = pullBackups(context.store, archive,
                         {.names = context.options.operands,
                          .identity = device.identity,
                          .progress = progress.sink()},
                         systemClock());
  }
  int status = 0;
  for (const RefusedBackup& refused : result.refused) {
    status = context.refuse(refused.name, refused.reason);
  }
  for (const auto& [name, older] : result.keptAs) {
    context.warn(name, "it changed on the device; the archived one is kept as \"" + older + "\"");
  }
  if (result.pulled() > 0 || result.status.ok()) {
    context.out << pullSummary(result, archive.location()) << '\n';
  }
  if (!result.status.ok()) {
    status = reportStop(context, result.stoppedAt, result.pulled(), result.status);
  }
  return status;
}

int runPush(const SubcommandContext& context, HandsetArchive& archive, std::ostream& err,
            const std::string& label) {
  PushResult result;
  {
    ProgressLine progress(err, "pushing", standardErrorIsTerminal());
    result = pushBackups(context.store, archive,
                         {.names = context.options.operands,
                          .all = context.options.all,
                          .as = context.options.as,
                          .progress = progress.sink()});
  }
  int status = 0;
  for (const RefusedBackup& refused : result.refused) {
    status = context.refuse(refused.name, refused.reason);
  }
  const size_t done = result.pushed + result.alreadyThere;
  if (done > 0 || result.status.ok()) {
    context.out << "pushed " << counted(result.pushed, "backup", "backups") << " to " << label;
    if (result.alreadyThere > 0) context.out << " (" << result.alreadyThere << " already there)";
    context.out << '\n';
  }
  if (!result.status.ok()) status = reportStop(context, result.stoppedAt, done, result.status);
  return status;
}

int runVerify(const CommandLineOptions& options, HandsetArchive& archive, std::ostream& out,
              std::ostream& err) {
  const VerifyResult result = verifyArchive(archive);
  int status = 0;
  for (const ArchiveProblem& problem : result.problems) {
    std::string where = "backup \"" + backupNameOfEntry(problem.entry) + "\"";
    if (!problem.file.empty()) where += ", file " + problem.file;
    status = refuseHandset(err, options, archive.label(), where + ": " + problem.reason);
  }
  if (!result.status.ok()) {
    return refuseHandset(err, options, archive.label(), result.status.message());
  }
  out << archive.label() << ": " << counted(result.backups, "backup", "backups") << ", "
      << counted(result.files, "file", "files") << ", "
      << (result.problems.empty() ? std::string("all whole")
                                  : counted(result.problems.size(), "problem", "problems"))
      << '\n';
  return status;
}

int runPruneArchive(const CommandLineOptions& options, HandsetArchive& archive, std::ostream& out,
                    std::ostream& err) {
  const ArchivePruneResult result =
      pruneArchive(archive, std::stoul(options.keep.value_or("0")), options.dryRun);
  const size_t shown = options.dryRun ? result.chosen.size() : result.deleted;
  for (size_t i = 0; i < shown; ++i) {
    out << archive.label() << ": " << terminalText(backupNameOfEntry(result.chosen[i])) << '\n';
  }
  if (!result.status.ok()) {
    return refuseHandset(err, options, archive.label(), result.status.message());
  }
  return 0;
}

}  // namespace

int runArchiveTransfer(const CommandLineOptions& options, BackupStore& store, const Device& device,
                       const std::string& localRoot, std::ostream& out, std::ostream& err) {
  const NSFileManager files(*device.fileSystem);
  const SubcommandContext context(options, store, files, device.local ? "" : device.name, out, err);
  const auto folder = archiveFolder(options.archive);
  if (!folder.ok()) return context.refuse(std::nullopt, folder.status().message());
  const auto label = handsetLabel(device, localRoot);
  if (!label.ok()) return context.refuse(std::nullopt, label.status().message());
  auto archive =
      HandsetArchive::open(*folder, *label, options.command == Subcommand::kPull, systemClock());
  if (!archive.ok()) return context.refuse(std::nullopt, archive.status().message());
  if (options.command == Subcommand::kPull) return runPull(context, device, **archive, err);
  // What a stopped run left on the device is mended before a change, as for the others.
  if (const RecoveryResult recovered = store.recoverInterruptedWork(); !recovered.status.ok()) {
    return context.refuse(std::nullopt, recovered.status.message());
  }
  return runPush(context, **archive, err, *label);
}

int runArchiveCommand(const CommandLineOptions& options, std::ostream& out, std::ostream& err) {
  const auto folder = archiveFolder(options.archive);
  if (!folder.ok()) return refuseHandset(err, options, "", folder.status().message());
  if (options.archiveAction == ArchiveAction::kList) {
    const auto summaries = summarizeArchive(*folder, systemClock());
    if (!summaries.ok()) return refuseHandset(err, options, "", summaries.status().message());
    int status = 0;
    for (const HandsetSummary& summary : *summaries) {
      if (!summary.status.ok()) {
        status = refuseHandset(err, options, summary.label, summary.status.message());
        continue;
      }
      out << summary.label << ": " << counted(summary.backups, "backup", "backups") << ", "
          << byteCountText(summary.bytes) << ", " << lastPullText(summary.lastPull) << '\n';
    }
    return status;
  }
  std::vector<std::string> labels = options.operands;
  if (labels.empty()) {
    auto all = archivedHandsets(*folder);
    if (!all.ok()) return refuseHandset(err, options, "", all.status().message());
    labels = std::move(*all);
  }
  int status = 0;
  for (const std::string& label : labels) {
    auto archive = HandsetArchive::open(*folder, label, false, systemClock());
    if (!archive.ok()) {
      status = refuseHandset(err, options, label, archive.status().message());
      continue;
    }
    const int done = options.archiveAction == ArchiveAction::kVerify
                         ? runVerify(options, **archive, out, err)
                         : runPruneArchive(options, **archive, out, err);
    status = std::max(status, done);
  }
  return status;
}

std::optional<std::string> archivedHandsetRoot(const CommandLineOptions& options,
                                               std::ostream& err) {
  const auto folder = archiveFolder(options.archive);
  if (!folder.ok()) {
    err << "velmora: " << folder.status().message() << '\n';
    return std::nullopt;
  }
  auto archive = HandsetArchive::open(*folder, *options.archived, false, systemClock());
  if (!archive.ok()) {
    err << "velmora: " << terminalText(archive.status().message()) << '\n';
    return std::nullopt;
  }
  return (*archive)->location();
}

}  // namespace velmora
