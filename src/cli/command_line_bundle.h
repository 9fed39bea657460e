#pragma once

#include <optional>
#include <string>

namespace velmora {

// Where the application's resources are: the --bundle folder, else $VELMORA_BUNDLE, else the
// folder found beside the program itself, so that an installed or moved binary needs no
// setting: PREFIX/share/velmora for PREFIX/bin/velmora, or the "resources" folder the build
// links next to a binary it has just made. Empty when none of them is there.
std::string applicationBundlePath(const std::optional<std::string>& option);

}  // namespace velmora
