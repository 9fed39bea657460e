#pragma once

#include <memory>

#include "toolkit/ui_label.h"
#include "toolkit/ui_view.h"

namespace velmora {

// The two buttons of a row being edited: the delete control at the row's left (a red disc
// with a white bar), and the "Delete" button that a tap on the control shows at the row's
// right. A tap on either is handed to the cell that holds it. The control answers to
// "Delete " and the text its row shows, the confirmation to "Delete". Main thread only.
class UITableViewCellDeleteButton final : public UIView {
 public:
  enum class Role { control, confirmation };

  explicit UITableViewCellDeleteButton(Role role);

  void layoutSubviews() override;
  bool handleTap(CGPoint point) override;
  // Not on a cell that is leaving the table.
  bool respondsToTap() const override;
  const char* kind() const override { return "button"; }
  void describe(JsonWriter& entry) const override;
  std::string tapText() const override;

 private:
  Role role_;
  // The control's bar, or the confirmation's title.
  std::shared_ptr<UIView> mark_;
};

}  // namespace velmora
