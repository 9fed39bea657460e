/*
 * Hands a modal view to the application; enqueue() does nothing with a presenter set, close()
 * nothing without one.
 */
#include "toolkit/modal_view.h"

#include "toolkit/ui_application.h"

namespace velmora {

void ModalView::enqueue() {
  if (presenter_) return;
  UIApplication::sharedApplication().presentModal(
      std::static_pointer_cast<ModalView>(shared_from_this()));
}

void ModalView::close() {
  if (presenter_) presenter_->modalDidClose(*this);
}

}  // namespace velmora
