#pragma once

#include <string>
#include <vector>

#include "store/backup_preview.h"

namespace velmora {

// A backup's preview as a terminal shows it. Every name passes through terminalText, so no
// label or identifier read from a file reaches the terminal as a control sequence. Pure.

// The name a person knows an app by: its label where the installed apps give one, else the
// last part of its identifier (the whole identifier is in the list of apps not installed).
std::string shownName(const InstalledApps& installed, const std::string& app);

// The pages and the dock as grids of four columns, labels where the installed apps give them
// (an app not installed marked "!", a folder as "[NAME]" with its apps on a line below the
// grid), then the apps not installed and the stack entries file's verdict. A layout that is
// not recognised is one line saying why.
std::string layoutGridText(const BackupPreview& preview);

// The layout comparison for diff: the one difference line, then a line for each list that is
// not empty ("  moved: Mail, Notes").
std::string layoutDifferenceText(const BackupPreview& preview);

}  // namespace velmora
