// The notice text of a grid item: the text of its name id, for the unlock notices.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Writes the name text of item (column, key) of row 0 of the grid table (the cell's first item for
// a key it does not hold) to `text`, at most `capacity` bytes with the terminator; an empty text
// without a grid item or a string table. `table` (the row-column records) and `flags` are not read.
void FormatGridItemText(u32 table, u32 text, u32 capacity, u32 flags, u32 column, u32 key);

}  // namespace game
