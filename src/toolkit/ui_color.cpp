#include "toolkit/ui_color.h"

#include <nlohmann/json.hpp>

namespace velmora {

nlohmann::json UIColor::toJson() const {
  return nlohmann::json::array({red_, green_, blue_, alpha_});
}

}  // namespace velmora
