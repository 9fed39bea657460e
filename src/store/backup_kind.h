#pragma once

#include <vector>

#include "store/handset_generation.h"

namespace velmora {

// Which live files a new backup copies; chosen when it is made and never stored.
enum class BackupKind { All, HomeScreen, Stacks };

// The kind's live files of the handset in the order they are copied: All the home-screen
// files then the stack file, HomeScreen the home-screen files, Stacks the stack file.
std::vector<const LiveFile*> liveFilesOf(BackupKind kind,
                                         const HandsetGeneration& handset = classicHandset());

}  // namespace velmora
