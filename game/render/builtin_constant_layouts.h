// Where the game's shaders expect their named constants and samplers: one global table whose names
// hold for every shader, and ten layout tables, one per shader family, chosen by a table name.
// Each table and each table name is filled on its first use and never changes afterwards, so
// callers may keep the returned pointers.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct BuiltinConstantEntry {
  /*0x00*/ char name[16];
  /*0x10*/ be<u16> registerIndex;
  /*0x12*/ be<u16> count;  // 0 for samplers (kind 7)
  /*0x14*/ be<u32> subIndex;
  /*0x18*/ be<u32> kind;
};
GUEST_OFFSET(BuiltinConstantEntry, registerIndex, 0x10);
GUEST_OFFSET(BuiltinConstantEntry, kind, 0x18);
GUEST_SIZE(BuiltinConstantEntry, 0x1C);

inline constexpr u32 kBuiltinLayoutTables = 10;
inline constexpr u32 kBuiltinTableNames = 11;

// The entry called `entryName` for the shader family `tableName` (both 16-byte zero-padded
// names, compared exactly): a global entry whatever the table name, else one of the family's
// table; 0 when there is none. Safe to call from several threads at once.
u32 FindBuiltinNamedEntry(u32 tableName, u32 entryName);

// The texts of table name `index` (1-11) and of entry name `number` (1-122), for callers that
// build their 16-byte names.
const char* BuiltinTableNameText(u32 index);
const char* BuiltinEntryNameText(u32 number);
// Entries of the global table (index 0) and of layout tables 1-10.
u32 BuiltinTableEntryCount(u32 table);

// The fill-flag word: bit 0 the global table, bits 1-11 the table names, bits 12-21 the layout
// tables.
extern guest::Global<be<u32>> BuiltinConstantFillFlags;

}  // namespace game
