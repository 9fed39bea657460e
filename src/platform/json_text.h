#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

// The one way the program writes JSON for people and pages: names come from the disk as
// bytes, so anything that is not UTF-8 is written as U+FFFD rather than stopping the writer.
// The values themselves keep their bytes; DEL and C1 characters are written as \u escapes, as
// jsonSafeOnTerminal does. `indent` as nlohmann's dump takes it (-1: compact).
std::string jsonText(const nlohmann::json& value, int indent = -1);

// UTF-8 JSON text with DEL and the C1 characters (U+0080 to U+009F), which JSON allows raw
// but which command a terminal, written as \u escapes that read the same.
std::string jsonSafeOnTerminal(std::string_view json);

}  // namespace velmora
