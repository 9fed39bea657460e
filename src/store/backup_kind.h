#pragma once

#include <span>

#include "store/store_paths.h"

namespace velmora {

// Which live files a new backup copies; chosen when it is made and never stored.
enum class BackupKind { All, HomeScreen, Stacks };

// The kind's live files in the order they are copied: All the layout file then the stack
// file, HomeScreen the layout file, Stacks the stack file.
std::span<const LiveFile* const> liveFilesOf(BackupKind kind);

}  // namespace velmora
