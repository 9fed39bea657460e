#include "toolkit/ui_table_view_cell_delete_button.h"

#include <nlohmann/json.hpp>

#include "toolkit/ui_table_view_cell.h"

namespace velmora {

namespace {

constexpr UIColor kDeleteRed(0.85f, 0.1f, 0.1f, 1);
constexpr char kDeleteTitle[] = "Delete";

}  // namespace

UITableViewCellDeleteButton::UITableViewCellDeleteButton(Role role) : role_(role) {
  setBackgroundColor(kDeleteRed);
}

bool UITableViewCellDeleteButton::handleTap(CGPoint) {
  // The tap may end the row (a committed deletion): keep this button and its cell alive
  // until the table is done with them.
  const auto self = weak_from_this().lock();
  auto* cell = dynamic_cast<UITableViewCell*>(superview());
  if (!cell) return true;
  const auto keepCell = cell->weak_from_this().lock();
  cell->deleteButtonTapped(role_ == Role::confirmation);
  return true;
}

bool UITableViewCellDeleteButton::respondsToTap() const {
  const auto* cell = dynamic_cast<const UITableViewCell*>(superview());
  return !cell || cell->respondsToTap();
}

void UITableViewCellDeleteButton::describe(nlohmann::json& entry) const {
  UIView::describe(entry);
  entry["style"] = role_ == Role::control ? "delete-control" : "delete-confirm";
  if (role_ == Role::confirmation) entry["title"] = kDeleteTitle;
}

std::string UITableViewCellDeleteButton::tapText() const {
  const auto* cell = dynamic_cast<const UITableViewCell*>(superview());
  if (role_ == Role::confirmation || !cell) return kDeleteTitle;
  return std::string(kDeleteTitle) + " " + cell->tapText();
}

std::string UITableViewCellDeleteButton::shownText() const {
  return role_ == Role::confirmation ? kDeleteTitle : "";
}

}  // namespace velmora
