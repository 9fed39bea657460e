#pragma once

#include <string>
#include <vector>

#include "store/backup_preview.h"

namespace velmora {

// What restore and verify hold against a backup's copies, from its preview. Each problem is
// one text naming the copy ("com.apple.springboard.plist: not a property list: WHY"); an
// absent copy is none. Pure.

// The copies that are not well-formed property lists (or cannot be read); restore refuses a
// backup with any unless forced.
std::vector<std::string> malformedCopies(const BackupPreview& preview);

// All that verify reports: the malformed copies, a layout that is a property list but not one
// we read, and a backup that holds no copy at all.
std::vector<std::string> verifyProblems(const BackupPreview& preview);

}  // namespace velmora
