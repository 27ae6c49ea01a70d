// The loading side of the program's text table: a named request that reads one string pack at a
// time (one pack per text set and language) and makes each of its entries a string archive. The
// entry's key names the bank slot the archive fills; a slot holds the archive's bank id, or -1.
//
// The pack arrives on the thread that steps the request machine; IsLoaded tells the owner when
// the banks may be read.
#pragma once

#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kStringTableNameSize = 17;
// The path of a pack request, its NUL included.
inline constexpr u32 kStringPackPathSize = 16;
inline constexpr s32 kNoStringSet = -1;
// The language recorded before the first request: none of the nine.
inline constexpr s32 kNoStringLanguage = 6;
// RequestStringSet's heap argument for the table's own heap.
inline constexpr s32 kStringTableOwnHeap = -1;

struct StringTableBase {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> heapIndex;  // where the archives are made
  /*0x34*/ char name[kStringTableNameSize];
  /*0x45*/ u8 pad_45[3];
  /*0x48*/ be<s32> bankCount;
  /*0x4C*/ be<u32> archiveSet;  // a StringArchiveSet; 0 when it could not be made
  /*0x50*/ be<u32> bankSlots;   // bankCount words: a bank id or -1; 0 when it could not be made
  /*0x54*/ be<u32> constructionWord;
  /*0x58*/ be<u32> pendingWord;  // 0 at every start
  /*0x5C*/ be<s32> requestHeap;  // the heap given with the last request
  /*0x60*/ be<s32> loadedLanguage;
  /*0x64*/ be<s32> loadedSetId;  // kNoStringSet when no set is loaded or requested

  static constexpr u32 kRequestStringSetSlot = 3;  // void (table, set id, heap)
  static constexpr u32 kIsLoadedSlot = 4;          // u32 (table)

  // The name is formatted from `nameFormat` (bank count and construction word as its arguments).
  // Publishes the table in LocalizedStringTablePtr.
  static u32 Construct(u32 table, u32 heapIndex, u32 nameFormat, s32 bankCount, u32 constructionWord);
  // Clears LocalizedStringTablePtr; a delivery in progress is waited for before the banks go.
  static void Destruct(u32 table);
  static void DeletingDestructor(u32 table, u32 flags);

  // Removes every slot's archive; the loaded set becomes kNoStringSet.
  static void UnloadBanks(u32 table);
  // Requests the pack of `setId` in the current language, unless that set is loaded (or being
  // loaded) in that language already. A heap of kStringTableOwnHeap means the table's heap.
  static void RequestStringSet(u32 table, s32 setId, s32 heap);
  // The pack's delivery: an archive for every entry whose key is below the bank count.
  static s32 OnData(u32 table, u32 data, u32 size);
  // 1 once the requested pack was delivered and every archive is loaded, else 0.
  static u32 IsLoaded(u32 table);

  // The bank id in slot `slot`, or -1 for an empty slot or one the table does not have.
  static s32 GetSlotKey(u32 table, u32 slot);
};
GUEST_OFFSET(StringTableBase, heapIndex, 0x30);
GUEST_OFFSET(StringTableBase, bankCount, 0x48);
GUEST_OFFSET(StringTableBase, loadedSetId, 0x64);
GUEST_SIZE(StringTableBase, 0x68);

extern guest::ClassTable StringTableBaseTable;
// "%s/S%dL%d": the table's name, the set id and the language, e.g. "LANG/S56L0".
extern guest::Constant<char[10]> StringPackPathFormat;

// The program's text table (LocalizedStringTablePtr) asked for text set `setId` with `heap`
// (kStringTableOwnHeap: its own); nothing without a table.
void RequestDataPack(s32 setId, s32 heap);
// 1 when the program's text table exists and has loaded what it was asked for, else 0.
u32 IsStringTableLoaded();

}  // namespace game
