// The default parts of an entity key: the part records that the key's default-part list (the
// tuning tables' id-list set, group 0, list 0) names for each kind, taken from the part table.
#pragma once

#include "runtime/base/types.h"

namespace game {

// An empty part record of kind `column` (row 0's cell of that kind selected with `selection` while
// the part table is loaded), then the first part of that kind in `entityKey`'s default-part list:
// its key and item head from the part table and its grid entry's colours. Without the part table,
// the list or a part of that kind the record stays empty but for its kind.
void BuildDefaultEntry(u32 record, u32 entityKey, u32 column, u32 selection);
// BuildDefaultEntry of kinds 1..10 on ten consecutive records.
void BuildDefaultEntries(u32 records, u32 entityKey, u32 selection);

}  // namespace game
