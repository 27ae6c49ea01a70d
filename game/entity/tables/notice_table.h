// The notice table of the tuning tables: 12-byte records, found by their first two bytes (two
// keys); the other ten bytes are the notice component's. Loaded as stored: size / 12 records.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kNoticeEntrySize = 12;

// Replaces the records of the RecordArray `table` with the `size`-byte data's whole records
// (a remainder is ignored); heap 0. Without room the table stays empty (logged).
void LoadNoticeTable(u32 table, u32 data, u32 size);
// The first record of the tuning tables' notice table whose bytes 0 and 1 are the keys; 0 when
// none or there is no table.
u32 FindNoticeEntry(u32 firstKey, u32 secondKey);

}  // namespace game
