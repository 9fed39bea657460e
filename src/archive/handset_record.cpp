#include "archive/handset_record.h"

#include <nlohmann/json.hpp>

#include "platform/json_text.h"

namespace velmora {

std::string handsetRecordText(const HandsetRecord& record) {
  return jsonText({{"label", record.label},
                   {"identity", record.identity},
                   {"firstPull", record.firstPull},
                   {"lastPull", record.lastPull}},
                  2) +
         "\n";
}

StatusOr<HandsetRecord> parseHandsetRecord(std::string_view text, const std::string& what) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  HandsetRecord record;
  for (auto [key, field] :
       {std::pair{"label", &record.label}, std::pair{"identity", &record.identity},
        std::pair{"firstPull", &record.firstPull}, std::pair{"lastPull", &record.lastPull}}) {
    if (!json.is_object() || !json.contains(key) || !json[key].is_string()) {
      return Status::InvalidArgument(what, "not a handset record velmora wrote");
    }
    *field = json[key].get<std::string>();
  }
  return record;
}

}  // namespace velmora
