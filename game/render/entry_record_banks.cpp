#include "game/render/entry_record_banks.h"

#include <cstddef>

namespace game {

namespace {

u32 RecordAt(u32 banks, u32 bank, s32 index) {
  if (index < 0 || index >= static_cast<s32>(kEntryRecordBankSize)) return 0;
  return banks + offsetof(EntryRecordBanks, banks) +
         (bank * kEntryRecordBankSize + static_cast<u32>(index)) * static_cast<u32>(sizeof(EntryRecord));
}

}  // namespace

void EntryRecordBanks::Construct(u32 banks) {
  for (u32 bank = 0; bank < 3; ++bank) {
    for (s32 i = 0; i < static_cast<s32>(kEntryRecordBankSize); ++i) EntryRecord::Construct(RecordAt(banks, bank, i));
  }
  EntryRecordBanks& b = *guest::View<EntryRecordBanks>(banks);
  b.currentIndex = -1;
  b.trailingWord = 0;
}

// The records' destructor does nothing; there is nothing else to undo.
void EntryRecordBanks::Destruct(u32) {}

u32 EntryRecordBanks::GetRecord(u32 banks, s32 index) { return RecordAt(banks, 0, index); }
u32 EntryRecordBanks::GetSavedRecord(u32 banks, s32 index) { return RecordAt(banks, 1, index); }

}  // namespace game
