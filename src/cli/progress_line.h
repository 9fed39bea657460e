#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "archive/file_transfer.h"

namespace velmora {

// The line a pull or push redraws on a terminal: backups, files, bytes and the rate, at most
// ten times a second, cleared at the end. Says nothing when not shown.
class ProgressLine final {
 public:
  ProgressLine(std::ostream& err, std::string verb, bool shown);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The sink to hand the transfer; empty when the line is not shown.
  ProgressSink sink();

 private:
  void draw(const TransferProgress& progress);

  std::ostream& err_;
  std::string verb_;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// "1.2 MiB", "512 B".
std::string byteCountText(std::uint64_t bytes);

}  // namespace velmora
