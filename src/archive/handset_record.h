#pragma once

#include <string>
#include <string_view>

#include "device/status.h"

namespace velmora {

// The record of one handset in the archive: the label its folder is named by, what tells it
// from another handset of that label (an SSH host key's fingerprint, a local root's device
// and inode), and when it was first and last pulled ("2026-12-19T03:00:12Z", empty before).
struct HandsetRecord {
  std::string label;
  std::string identity;
  std::string firstPull;
  std::string lastPull;

  bool operator==(const HandsetRecord&) const = default;
};

std::string handsetRecordText(const HandsetRecord& record);
StatusOr<HandsetRecord> parseHandsetRecord(std::string_view text, const std::string& what);

}  // namespace velmora
