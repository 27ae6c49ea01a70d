// The program-wide localized string table as the rest of the game reaches it: through its published
// pointer and the operations of its class table.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The single table, 0 while there is none.
extern guest::Global<be<u32>> LocalizedStringTablePtr;

// Class-table slot of LocalizedStringTable::GetString (table, id): the console address of the
// text's NUL-terminated UTF-8, never 0.
inline constexpr u32 kLocalizedStringGetStringSlot = 5;

}  // namespace game
