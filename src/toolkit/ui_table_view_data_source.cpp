/*
 * Lets a data source override only the row counts and cells; these fallbacks answer the rest
 * without consulting the table.
 */
#include "toolkit/ui_table_view_data_source.h"

namespace velmora {

int32_t UITableViewDataSource::numberOfSectionsInTableView(UITableView&) {
  return 1;
}

bool UITableViewDataSource::canEditRowAtIndexPath(UITableView&, const NSIndexPath&) {
  return true;
}

void UITableViewDataSource::commitEditingStyle(UITableView&, int32_t, const NSIndexPath&) {}

}  // namespace velmora
