// The game instance's entry records: three contiguous banks of 33. Bank 0 is in use, bank 1 a
// saved copy of it (copied whole), bank 2 is built and destroyed with the others.
#pragma once

#include "game/render/entry_record.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kEntryRecordBankSize = 33;

struct EntryRecordBanks {
  /*0x0000*/ be<s32> currentIndex;
  /*0x0004*/ EntryRecord banks[3][kEntryRecordBankSize];
  /*0x6AC0*/ be<u32> trailingWord;

  static void Construct(u32 banks);
  static void Destruct(u32 banks);
  // Record `index` of bank 0 (GetRecord) or bank 1 (GetSavedRecord); 0 outside 0..32.
  static u32 GetRecord(u32 banks, s32 index);
  static u32 GetSavedRecord(u32 banks, s32 index);
};
GUEST_OFFSET(EntryRecordBanks, trailingWord, 4 + 3 * kEntryRecordBankSize * sizeof(EntryRecord));
GUEST_SIZE(EntryRecordBanks, 8 + 3 * kEntryRecordBankSize * sizeof(EntryRecord));


}  // namespace game
