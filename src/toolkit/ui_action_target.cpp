#include "toolkit/ui_action_target.h"

namespace velmora {

bool UIActionTarget::performAction(const std::string& action) {
  auto it = actions_.find(action);
  if (it == actions_.end()) return false;
  // Copy: the action may replace its own registration.
  const auto handler = it->second;
  handler();
  return true;
}

void UIActionTarget::registerAction(const std::string& action, std::function<void()> handler) {
  actions_[action] = std::move(handler);
}

}  // namespace velmora
