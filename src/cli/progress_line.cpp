#include "cli/progress_line.h"

#include <cstdio>

namespace velmora {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string byteCountText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = double(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

ProgressLine::ProgressLine(std::ostream& err, std::string verb, bool shown)
    : err_(err),
      verb_(std::move(verb)),
      shown_(shown),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_ - kRedrawInterval) {}

ProgressLine::~ProgressLine() {
  if (drawn_) err_ << "\r\033[K" << std::flush;
}

ProgressSink ProgressLine::sink() {
  if (!shown_) return nullptr;
  return [this](const TransferProgress& progress) { draw(progress); };
}

void ProgressLine::draw(const TransferProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDrawn_ < kRedrawInterval) return;
  lastDrawn_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const auto rate = seconds > 0 ? std::uint64_t(double(progress.bytes) / seconds) : 0;
  err_ << "\r" << verb_ << " " << progress.backups << "/" << progress.totalBackups << " backups, "
       << progress.files << " files, " << byteCountText(progress.bytes) << ", "
       << byteCountText(rate) << "/s\033[K" << std::flush;
}

}  // namespace velmora
