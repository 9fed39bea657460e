#include "cli/page_pull.h"

#include <chrono>

#include "archive/archive_location.h"
#include "archive/handset_archive.h"
#include "archive/pull.h"
#include "platform/clock.h"

namespace velmora {

namespace {

// A page that follows every file would be republished more often than it can draw.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

Status stoppedStatus(const PullResult& result) {
  Status status = result.status;
  if (!result.stoppedAt.empty())
    status = status.prefixed("stopped at \"" + result.stoppedAt + "\"");
  if (result.pulled() == 0) return status;
  return status.withNote("the " + std::to_string(result.pulled()) +
                         (result.pulled() == 1 ? " backup" : " backups") +
                         " done before stay whole");
}

}  // namespace

PagePull::PagePull(BackupStore& store, const Device& device, std::string localRoot,
                   std::optional<std::string> archiveOption)
    : store_(store),
      device_(device),
      localRoot_(std::move(localRoot)),
      archiveOption_(std::move(archiveOption)) {}

StatusOr<std::string> PagePull::run(const std::function<void()>& progressed) {
  progressed_ = progressed;
  progress_ = TransferProgress{};
  StatusOr<std::string> done = pull();
  progress_.reset();
  progressed_ = nullptr;
  return done;
}

StatusOr<std::string> PagePull::pull() {
  const auto folder = archiveFolder(archiveOption_);
  if (!folder.ok()) return folder.status();
  const auto label = handsetLabel(device_, localRoot_);
  if (!label.ok()) return label.status();
  auto archive = HandsetArchive::open(*folder, *label, true, systemClock());
  if (!archive.ok()) return archive.status();
  auto lastShown = std::chrono::steady_clock::now() - kProgressInterval;
  const PullResult result =
      pullBackups(store_, **archive,
                  {.identity = device_.identity,
                   .progress =
                       [this, &lastShown](const TransferProgress& progress) {
                         progress_ = progress;
                         const auto now = std::chrono::steady_clock::now();
                         if (now - lastShown < kProgressInterval || !progressed_) return;
                         lastShown = now;
                         progressed_();
                       }},
                  systemClock());
  if (!result.status.ok()) return stoppedStatus(result);
  std::string summary = pullSummary(result, (*archive)->location());
  if (result.refused.empty()) return summary;
  const RefusedBackup& first = result.refused.front();
  return Status::InvalidArgument(summary + "; " + std::to_string(result.refused.size()) +
                                 " refused, \"" + first.name + "\": " + first.reason);
}

std::optional<nlohmann::json> PagePull::progressPanel() const {
  if (!progress_) return std::nullopt;
  return nlohmann::json{{"backups", progress_->backups},
                        {"totalBackups", progress_->totalBackups},
                        {"bytes", progress_->bytes}};
}

}  // namespace velmora
