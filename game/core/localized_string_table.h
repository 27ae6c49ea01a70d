// The program-wide localized string table as the rest of the game reaches it: through its published
// pointer and the operations of its class table.
//
// Text numbers are routed to the six bank slots of its base: 20000-24999 to slot 0, 25000-29999 to
// slot 2, 30000 and above to slot 1, and lower numbers to slots 3, 4 and 5 in turn (empty ones
// skipped), with slot 0 as the last resort of GetString and GetStringOrEmpty.
#pragma once

#include "game/entity/tables/string_table_base.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The single table, 0 while there is none.
extern guest::Global<be<u32>> LocalizedStringTablePtr;

// Class-table slot of LocalizedStringTable::GetString (table, id): the console address of the
// text's NUL-terminated UTF-8, never 0.
inline constexpr u32 kLocalizedStringGetStringSlot = 5;
inline constexpr u32 kLocalizedStringGetStringOrEmptySlot = 6;
inline constexpr u32 kLocalizedStringFindStringSlot = 7;
inline constexpr u32 kLocalizedStringHasStringSlot = 8;
inline constexpr u32 kLocalizedStringGetStringBankKindSlot = 9;

// The table's construction: archives in heap 41, six bank slots.
inline constexpr u32 kLocalizedStringHeap = 41;
inline constexpr s32 kLocalizedStringBankSlots = 6;
inline constexpr u32 kLocalizedStringConstructionWord = 57;

// The first text number of each routed range.
inline constexpr u32 kSlot0FirstText = 20000;
inline constexpr u32 kSlot2FirstText = 25000;
inline constexpr u32 kSlot1FirstText = 30000;

inline constexpr u32 kMissingStringSize = 17;

// The table adds no fields to its base.
struct LocalizedStringTable {
  /*0x00*/ StringTableBase base;

  static void DeletingDestructor(u32 table, u32 flags);
  // The text of `id`, else the placeholder in MissingStringBuffer.
  static u32 GetString(u32 table, u32 id);
  // The text of `id`, else BlankStringBuffer: empty as UTF-8, one space as 16-bit text.
  static u32 GetStringOrEmpty(u32 table, u32 id);
  // The text of `id`, or 0; below 20000 slot 0 is not tried.
  static u32 FindString(u32 table, u32 id);
  // From 20000 up: 1 when the range's slot holds a bank, whether or not it holds the text. Below:
  // 1 when a used slot of 3, 4, 5 or, after each of them, slot 0 holds the text.
  static u32 HasString(u32 table, u32 id);
  // The kind byte of the bank that holds `id` (routed as FindString), or 255.
  static u32 GetStringBankKind(u32 table, u32 id);
};
GUEST_SIZE(LocalizedStringTable, 0x68);

extern guest::ClassTable LocalizedStringTableTable;
// The table's name ("LANG") and the placeholder of a missing text ("???").
extern guest::Constant<char[5]> LocalizedStringTableName;
extern guest::Constant<char[4]> MissingStringFormat;
// Written once, when the table is created, and never on a miss: callers on any thread may hold
// them.
extern guest::Global<char[kMissingStringSize]> MissingStringBuffer;
extern guest::Global<be<u16>[2]> BlankStringBuffer;

// Makes the table in the calling thread's current heap and publishes it (0 when there is no room).
void CreateLocalizedStringTable();
void DestroyLocalizedStringTable();

}  // namespace game
