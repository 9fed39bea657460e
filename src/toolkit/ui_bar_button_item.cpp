/*
 * Locks the weak target for the length of one send, so the target stays alive while its action
 * runs.
 */
#include "toolkit/ui_bar_button_item.h"

namespace velmora {

UIBarButtonItem::UIBarButtonItem(std::string title, int style, UIActionTarget* target,
                                 std::string action)
    : title_(std::move(title)), style_(style), target_(target), action_(std::move(action)) {}

bool UIBarButtonItem::sendAction() const {
  auto target = target_.lock();
  return target && target->performAction(action_);
}

}  // namespace velmora
