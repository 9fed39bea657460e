#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/ns_index_path.h"

namespace velmora {

class UITableView;
class UITableViewCell;

// Editing styles as the platform numbers them.
enum UITableViewCellEditingStyle : int32_t {
  UITableViewCellEditingStyleNone = 0,
  UITableViewCellEditingStyleDelete = 1,
  UITableViewCellEditingStyleInsert = 2,
};

// What a table asks of the object that owns its rows. The table holds its data source
// weakly and asks it again after reloadData. The optional questions have the platform's
// defaults: one section, every row editable, and a confirmed edit that changes nothing.
//
// Called on the main thread only, from inside the table's own operations.
class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;

  virtual int32_t numberOfSectionsInTableView(UITableView& table);
  virtual int32_t numberOfRowsInSection(UITableView& table, int32_t section) = 0;
  // The filled cell of a visible row; a reused one from dequeueReusableCellWithIdentifier
  // or a new one. The table owns it from then on.
  virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& path) = 0;
  // Whether the row shows a delete control while the table is editing.
  virtual bool canEditRowAtIndexPath(UITableView& table, const NSIndexPath& path);
  // The user confirmed an edit of the row: style 1 (delete) after its "Delete" button.
  virtual void commitEditingStyle(UITableView& table, int32_t editingStyle,
                                  const NSIndexPath& path);
};

}  // namespace velmora
