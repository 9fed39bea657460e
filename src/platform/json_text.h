#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

// The one way the program writes JSON for people and pages: names come from the disk as
// bytes, so anything that is not UTF-8 is written as U+FFFD rather than stopping the writer.
// The values themselves keep their bytes. `indent` as nlohmann's dump takes it (-1: compact).
std::string jsonText(const nlohmann::json& value, int indent = -1);

}  // namespace velmora
