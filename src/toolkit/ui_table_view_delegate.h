#pragma once

#include "toolkit/ns_index_path.h"

namespace velmora {

class UITableView;

// What a table reports to the object that reacts to its rows. The table holds its delegate
// weakly. Main thread only.
class UITableViewDelegate {
 public:
  virtual ~UITableViewDelegate() = default;

  // A tap selected the row (never while the table is editing).
  virtual void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) = 0;
};

}  // namespace velmora
