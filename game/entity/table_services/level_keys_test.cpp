#include "game/entity/table_services/ten_level_table.h"

#include <gtest/gtest.h>

#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/tables/id_records.h"
#include "game/save/progress_model.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// A secondary object: eleven 100-byte part records from +0x20, each with its id byte at +4.
GUEST_GLOBAL(u8[0x20 + 11 * 100], LevelKeysTestSecondary, guest::kDataSegment);
GUEST_GLOBAL(be<u32>[11], LevelKeysTestKeys, guest::kDataSegment);

class LevelKeysTest : public testing_support::ConsoleMemoryTest {};

TEST_F(LevelKeysTest, KeysComeFromThePartRecordsByIdAndKeepTheirOldValueOtherwise) {
  const u32 secondary = LevelKeysTestSecondary.address();
  // Records 0..9 carry ids 10 down to 1, so record r holds column 10 - r; column 4 has none.
  for (u32 r = 0; r < 11; ++r) {
    const u32 record = secondary + 0x20 + r * 100;
    const u32 id = r < 10 ? 10 - r : 0;
    guest::Store8(record + 4, static_cast<u8>(id == 4 ? 99 : id));
    guest::Store16(record, static_cast<u16>(0x8000 + id));
  }
  for (auto& k : *LevelKeysTestKeys) k = 0xFFFFFFFF;
  EXPECT_EQ(CollectTenRecordValues(0, LevelKeysTestKeys.address(), secondary), 1u);
  EXPECT_EQ((*LevelKeysTestKeys)[0], 0xFFFFFFFFu);  // word 0 is left as it was
  for (u32 c = 1; c <= 10; ++c) {
    EXPECT_EQ((*LevelKeysTestKeys)[c], c == 4 ? 0xFFFFFFFFu : 0x8000u + c) << c;  // zero-extended
  }
  // Without an object nothing is found.
  EXPECT_EQ(CollectTenRecordValues(0, LevelKeysTestKeys.address(), 0), 1u);
}

// Keys start as "none"; the slot or record entries fill them.
void ResetKeys() {
  for (auto& k : *LevelKeysTestKeys) k = 0xFFFFFFFF;
}

TEST_F(LevelKeysTest, SlotEntriesGiveTheirOwnKeys) {
  SaveSlot& slot = SaveDataA->slots[4];
  InitSlotArray11(guest::AddressOf(slot.entries));
  for (u32 c = 1; c <= 10; ++c) slot.entries[c].item.key = static_cast<u16>(0x100 + c);
  ResetKeys();
  EXPECT_EQ(CollectSlotEntryValues(guest::AddressOf(&slot), LevelKeysTestKeys.address()), 1u);
  EXPECT_EQ((*LevelKeysTestKeys)[0], 0xFFFFFFFFu);
  for (u32 c = 1; c <= 10; ++c) EXPECT_EQ((*LevelKeysTestKeys)[c], 0x100u + c) << c;
}

TEST_F(LevelKeysTest, RecordIdsGiveTheKeysOfTheirLevelEntries) {
  // Save slot 2: entries naming progress items 5, 6, 7, 999 and 1000 (past the inventory).
  SaveSlot& slot = SaveDataA->slots[2];
  InitSlotArray11(guest::AddressOf(slot.entries));
  const u16 names[] = {5, 6, 7, 999, 1000, 8};
  for (u32 i = 0; i < 6; ++i) slot.entries[i].itemId = names[i];
  SaveDataBody& body = SaveDataA->body;
  body.items[5] = {{3}, {0x33}, {0}, {0}};
  body.items[6] = {{3}, {0x34}, {0}, {0}};  // a later entry for a column wins
  body.items[7] = {{11}, {0x35}, {0}, {0}};  // no such column
  body.items[999] = {{10}, {0xFFFF}, {0}, {0}};
  body.items[8] = {{0xFFFF}, {0x36}, {0}, {0}};
  ResetKeys();
  EXPECT_EQ(CollectRecordLevelIds(0, LevelKeysTestKeys.address(), 2), 1u);
  for (u32 c = 0; c <= 10; ++c) EXPECT_EQ((*LevelKeysTestKeys)[c], c == 3 ? 0x34u : 0xFFFFFFFFu) << c;

  // A fixed roster id: its record's level list.
  (*IdRecordMap)[150] = 9;
  for (auto& item : SaveTemplateBlock->items[9]) item = {{0xFFFF}, {0xFFFF}, {0}, {0}};
  SaveTemplateBlock->items[9][0] = {{10}, {0x70}, {0}, {0}};
  SaveTemplateBlock->items[9][10] = {{1}, {0x71}, {0}, {0}};
  ResetKeys();
  CollectRecordLevelIds(0, LevelKeysTestKeys.address(), 150);
  EXPECT_EQ((*LevelKeysTestKeys)[10], 0x70u);
  EXPECT_EQ((*LevelKeysTestKeys)[1], 0x71u);
  EXPECT_EQ((*LevelKeysTestKeys)[5], 0xFFFFFFFFu);
  // An id without record stores nothing.
  ResetKeys();
  CollectRecordLevelIds(0, LevelKeysTestKeys.address(), 151);
  for (u32 c = 0; c <= 10; ++c) EXPECT_EQ((*LevelKeysTestKeys)[c], 0xFFFFFFFFu) << c;
}

}  // namespace
}  // namespace game
