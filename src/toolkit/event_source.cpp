#include "toolkit/event_source.h"

namespace velmora {

PublishedScreen publishedScreenOf(const nlohmann::json& model) {
  return {model.value("version", uint64_t{0}),
          std::make_shared<const std::string>(
              model.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

}  // namespace velmora
