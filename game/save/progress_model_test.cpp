#include "game/save/progress_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "game/core/game_heap_fixture.h"
#include "game/entity/tables/id_records.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(SaveDataABlock, StoredBlockAImage, guest::kDataSegment);
GUEST_GLOBAL(u8[1100], PartRecordScratch, guest::kDataSegment);

void FillPattern(u32 address, u32 size, u8 seed) {
  for (u32 i = 0; i < size; ++i) guest::Store8(address + i, static_cast<u8>(seed + i * 13 + (i >> 8)));
}

bool IsEmptyItem(const ProgressItem& item) {
  return item.column == 0xFFFF && item.key == 0xFFFF && item.level == 0 && item.extra == 0;
}

// Every test starts from the blocks as the static initialisers leave them.
using ProgressModelTest = testing_support::ConsoleMemoryTest;

TEST_F(ProgressModelTest, TheAccessorsAnswerTheStoredLayout) {
  const u32 a = SaveDataA.address();
  EXPECT_EQ(GetSaveDataA(), a);
  EXPECT_EQ(GetSaveDataBody(), a + 28);
  EXPECT_EQ(GetSaveDataSlotArray(), a + 8592);
  EXPECT_EQ(GetSaveDataSlot(6), a + 8592 + 6 * 752);
  EXPECT_EQ(GetSmallProgressRecord(9), a + 13856 + 9 * 32);
  EXPECT_EQ(guest::AddressOf(&SaveDataA->savedDesigns[6]), a + 14176 + 6 * 1748);
  EXPECT_EQ(SaveDataBody::GetEntry(GetSaveDataBody(), 999), a + 28 + 96 + 999 * 8);
  EXPECT_EQ(GetSaveDataExtra(), SaveDataB.address());
  EXPECT_EQ(guest::AddressOf(&SaveDataB->extraSettings), SaveDataB.address() + 3348);
  EXPECT_EQ(GetTemplateBlock(), SaveTemplateBlock.address());
  EXPECT_EQ(GetTemplateRecordCount(), 175u);
  // Out of range: nothing to hand out.
  EXPECT_EQ(GetSaveDataSlot(7), 0u);
  EXPECT_EQ(GetSmallProgressRecord(10), 0u);
  EXPECT_EQ(GetSaveDataCHandle(0), 0u);
  // The balance is the word just before the inventory.
  guest::Store32(GetSaveDataBody() + 92, 0xFFFFFF9Cu);
  EXPECT_EQ(SaveDataA->body.balance, -100);
}

TEST_F(ProgressModelTest, TheStaticInitialisersGiveEveryBlockItsInitialValues) {
  for (u32 s = 0; s < kSaveSlotCount; ++s) {
    EXPECT_EQ(IsSaveSlotUsed(s), 0u) << s;
    for (u32 e = 0; e < kSlotEntryCount; ++e) {
      const SlotEntry& entry = SaveDataA->slots[s].entries[e];
      EXPECT_EQ(entry.itemId, 0xFFFFu) << s << "/" << e;
      EXPECT_TRUE(IsEmptyItem(entry.item)) << s << "/" << e;
    }
    const SavedDesignRecord& saved = SaveDataA->savedDesigns[s];
    const u32 header[] = {saved.header[0], saved.header[1], saved.header[2], saved.checksumCopy, saved.presetVariant};
    EXPECT_EQ(std::vector<u32>(header, header + 5), (std::vector<u32>{33, 1, 2, 0, 2})) << s;
    EXPECT_EQ(saved.checksum, 0u);
  }
  EXPECT_EQ(CountUsedSaveSlots(), 0u);
  for (const SmallProgressRecord& r : SaveDataA->smallRecords) {
    const u32 words[] = {r.words[0], r.words[1], r.words[2], r.words[3], r.word16};
    EXPECT_EQ(std::vector<u32>(words, words + 5), (std::vector<u32>{255, 255, 255, 255, 0}));
  }
  const SaveDataBody& body = SaveDataA->body;
  for (const ProgressItem& item : body.items) ASSERT_TRUE(IsEmptyItem(item));
  for (const ItemCounter& counter : body.counters) EXPECT_TRUE(counter.id == 0xFFFF && counter.count == 0);
  for (const FlagPair& pair : body.pairs) ASSERT_TRUE(pair.first == 0xFFFF && pair.second == 0xFFFF);
  for (const auto& items : SaveTemplateBlock->items) {
    for (const ProgressItem& item : items) ASSERT_TRUE(IsEmptyItem(item));
  }
  // Block B: the extra settings record at its defaults, the pair set's pairs free.
  const IdPair& reference = SaveDataB->extraSettings.header;
  EXPECT_EQ(reference.entries[0].id, 100u);
  EXPECT_EQ(reference.entries[0].link, -1);
  EXPECT_EQ(reference.entries[1].id, 101u);
  for (const FlagPair& pair : SaveDataB->contentRecord.pairs) ASSERT_TRUE(pair.first == 0xFFFF && pair.second == 0xFFFF);
  EXPECT_EQ(SaveDataB->contentRecord.contentMask, 0u);
  EXPECT_EQ(guest::Load32(SaveDataB.address() + 3532), 0xFFFFFFFFu);
}

TEST_F(ProgressModelTest, SlotsAndSmallRecordsAreStoredAndClearedInRange) {
  const u32 source = StoredBlockAImage.address();
  FillPattern(source, sizeof(SaveSlot), 3);
  const std::vector<u8> before(guest::HostAddress(GetSaveDataSlot(2)), guest::HostAddress(GetSaveDataSlot(2)) + 752);
  StoreSaveSlot(2, 0);
  EXPECT_EQ(std::memcmp(guest::HostAddress(GetSaveDataSlot(2)), before.data(), 752), 0);
  StoreSaveSlot(7, source);  // no slot 7: nothing happens
  StoreSaveSlot(2, source);
  EXPECT_EQ(std::memcmp(guest::HostAddress(GetSaveDataSlot(2)), guest::HostAddress(source), 752), 0);
  ZeroSaveSlot(2);
  for (u32 i = 0; i < 752; ++i) ASSERT_EQ(guest::Load8(GetSaveDataSlot(2) + i), 0u) << i;

  StoreSmallProgressRecord(4, source);
  EXPECT_EQ(std::memcmp(guest::HostAddress(GetSmallProgressRecord(4)), guest::HostAddress(source), 32), 0);
  EXPECT_EQ(SaveDataA->smallRecords[5].words[0], 255u);
  StoreSmallProgressRecord(10, source);
  EXPECT_EQ(SaveDataA->savedDesigns[0].header[0], 33u);

  SetTemplateRecord(174, source);
  EXPECT_EQ(std::memcmp(SaveTemplateBlock->firstParts[174], guest::HostAddress(source), 420), 0);
  EXPECT_EQ(SaveTemplateBlock->partBlocks[0][0], 0u);
  SetTemplateRecord(175, source);  // past the block: nothing
  EXPECT_TRUE(IsEmptyItem(SaveTemplateBlock->items[0][0]));
}

TEST_F(ProgressModelTest, SmallWordAndByteHelpersFollowTheirPointers) {
  const u32 word = StoredBlockAImage.address();
  struct Case {
    u32 value, flag;
  } cases[] = {{5, 1}, {0, 0}, {0x80000000u, 1}};
  for (const Case& c : cases) {
    StoreWord(word, c.value);
    EXPECT_EQ(guest::Load32(word), c.value);
    SetSaveDataFlag(word);
    EXPECT_EQ(guest::Load32(SaveDataA.address() + 4), c.flag) << c.value;
  }
  // A holder word naming a byte array.
  const u32 bytes = word + 16;
  StoreWord(word + 8, bytes);
  SetByteAt(word + 8, 3, 0x1A7);
  EXPECT_EQ(guest::Load8(bytes + 3), 0xA7u);
  EXPECT_EQ(GetByteAt(word + 8, 3), 0xA7u);
  EXPECT_EQ(GetByteAt(word + 8, 2), 0u);
}

TEST_F(ProgressModelTest, LoadingBlockACopiesEveryStoredFieldButItsLastWord) {
  const u32 image = StoredBlockAImage.address();
  FillPattern(image, sizeof(SaveDataABlock), 7);
  const u32 a = SaveDataA.address();
  FillPattern(a, sizeof(SaveDataABlock), 90);
  const std::vector<u8> old(guest::HostAddress(a), guest::HostAddress(a) + sizeof(SaveDataABlock));
  LoadSaveDataA(image);
  const u8* now = guest::HostAddress(a);
  const u8* stored = guest::HostAddress(image);
  for (u32 i = 0; i < sizeof(SaveDataABlock); ++i) {
    // Not stored fields: the four bytes between the body and the slots and the block's last word.
    const bool kept = (i >= 8588 && i < 8592) || i >= 26412;
    ASSERT_EQ(now[i], kept ? old[i] : stored[i]) << "byte " << i;
  }
}

TEST_F(ProgressModelTest, SavedRecordsCopyFieldByFieldIntoTheSameBytes) {
  const u32 source = guest::AddressOf(&StoredBlockAImage->savedDesigns[0]);
  const u32 destination = guest::AddressOf(&SaveDataA->savedDesigns[3]);
  FillPattern(source, sizeof(SavedDesignRecord), 21);
  CopySavedRecord(destination, source);
  EXPECT_EQ(std::memcmp(guest::HostAddress(destination), guest::HostAddress(source), sizeof(SavedDesignRecord)), 0);
  // A copied record stays valid: every byte its checksum covers comes along.
  StoredBlockAImage->savedDesigns[0].header[0] = 33;
  StoredBlockAImage->savedDesigns[0].header[1] = 1;
  StoredBlockAImage->savedDesigns[0].header[2] = 2;
  ComputeSavedRecordChecksum(source, 1);
  ASSERT_EQ(ValidateSavedRecord(source), 1u);
  CopySavedRecord(destination, source);
  EXPECT_EQ(ValidateSavedRecord(destination), 1u);
}

TEST_F(ProgressModelTest, PartRecordsAreCopiedByteForByteOneOrTenAtATime) {
  const u32 source = PartRecordScratch.address();
  const u32 destination = guest::AddressOf(&StoredBlockAImage->savedDesigns[1]);
  for (u32 i = 0; i < 1100; ++i) guest::Store8(source + i, static_cast<u8>(i * 7 + 3));
  const auto same = [](u32 a, u32 b, u32 size) {
    return std::memcmp(guest::HostAddress(a), guest::HostAddress(b), size) == 0;
  };
  CopyRecord100(destination, source + 5);
  EXPECT_TRUE(same(destination, source + 5, kSavedSubRecordSize));
  EXPECT_EQ(guest::Load8(destination + kSavedSubRecordSize), 0u);
  CopySavedSubRecords(destination, source);
  EXPECT_TRUE(same(destination, source, kSavedSubRecordCount * kSavedSubRecordSize));
  EXPECT_EQ(guest::Load8(destination + kSavedSubRecordCount * kSavedSubRecordSize), 0u);
  // A record copied onto itself stays as it is.
  CopyRecord100(source, source);
  EXPECT_EQ(guest::Load8(source + 99), static_cast<u8>(99 * 7 + 3));
}

TEST_F(ProgressModelTest, RecordIdsNameSlotsOrTemplateRecords) {
  (*IdRecordMap)[40] = 12;
  (*IdRecordMap)[41] = 200;  // a map entry past the template block names nothing
  struct Case {
    u32 id, record, partBlock, items, entries;
  } cases[] = {
      {3, GetSaveDataSlot(3), GetSaveDataSlot(3) + 420, 0, GetSaveDataSlot(3) + 640},
      {40, guest::AddressOf(SaveTemplateBlock->firstParts[12]), guest::AddressOf(SaveTemplateBlock->partBlocks[12]),
       guest::AddressOf(&SaveTemplateBlock->items[12][0]), 0},
      {41, 0, 0, 0, 0},
      {42, 0, 0, 0, 0},
      {225, 0, 0, 0, 0},
      {0xFFFFFFFFu, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetIdRecord(c.id), c.record) << c.id;
    EXPECT_EQ(GetIdRecordForward(c.id), c.record) << c.id;
    EXPECT_EQ(GetIdPartBlock(c.id), c.partBlock) << c.id;
    EXPECT_EQ(GetIdRecordSecondPartForward(c.id), c.partBlock) << c.id;
    EXPECT_EQ(GetTemplateItems(c.id), c.items) << c.id;
    EXPECT_EQ(GetSlotEntries(c.id), c.entries) << c.id;
  }
}

TEST_F(ProgressModelTest, ClearingASlotLeavesOnlyItsEntriesSet) {
  const u32 slot = GetSaveDataSlot(5);
  FillPattern(slot, sizeof(SaveSlot), 1);
  SaveSlot::Clear(slot);
  for (u32 i = 0; i < 640; ++i) ASSERT_EQ(guest::Load8(slot + i), 0u) << i;
  for (const SlotEntry& entry : SaveDataA->slots[5].entries) {
    EXPECT_EQ(entry.itemId, 0xFFFFu);
    EXPECT_TRUE(IsEmptyItem(entry.item));
  }
  EXPECT_EQ(guest::Load16(slot + 750), 0u);
}

class ProgressModelResetTest : public testing_support::GameHeapTest {};

TEST_F(ProgressModelResetTest, TheResetZeroesTheBlocksButTheEntriesAndMakesTheHandleOnce) {
  FillPattern(SaveDataA.address(), sizeof(SaveDataABlock), 5);
  FillPattern(SaveDataC.address(), sizeof(SaveDataCBlock), 6);
  FillPattern(SaveTemplateBlock.address(), sizeof(TemplateBlock), 8);
  ASSERT_EQ(*SaveDataCHandle, 0u);
  ResetProgressModel();

  const u8* a = guest::HostAddress(SaveDataA.address());
  for (u32 i = 0; i < sizeof(SaveDataABlock); ++i) {
    const u32 inSlots = i - offsetof(SaveDataABlock, slots);
    if (i >= offsetof(SaveDataABlock, slots) && inSlots < sizeof(SaveDataA->slots) &&
        inSlots % sizeof(SaveSlot) >= offsetof(SaveSlot, entries) &&
        inSlots % sizeof(SaveSlot) < offsetof(SaveSlot, pad_2EE)) {
      continue;
    }
    ASSERT_EQ(a[i], 0u) << "block A byte " << i;
  }
  for (const SaveSlot& slot : SaveDataA->slots) {
    for (const SlotEntry& entry : slot.entries) ASSERT_TRUE(entry.itemId == 0xFFFF && IsEmptyItem(entry.item));
  }
  for (const ProgressItem& item : SaveDataA->body.items) {
    ASSERT_TRUE(item.column == 0 && item.key == 0 && item.level == 0 && item.extra == 0);
  }
  for (u32 i = 0; i < sizeof(SaveDataCBlock); ++i) ASSERT_EQ(guest::Load8(SaveDataC.address() + i), 0u);
  for (const auto& items : SaveTemplateBlock->items) {
    for (const ProgressItem& item : items) ASSERT_TRUE(IsEmptyItem(item));
  }
  EXPECT_EQ(SaveTemplateBlock->firstParts[0][0], 0u);

  const u32 handle = *SaveDataCHandle;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(guest::Load32(handle), SaveDataC.address());
  ResetProgressModel();
  EXPECT_EQ(*SaveDataCHandle, handle);
  EXPECT_EQ(guest::Load32(handle), SaveDataC.address());
  const u32 out = StoredBlockAImage.address();
  EXPECT_EQ(GetSaveDataCHandle(out), 1u);
  EXPECT_EQ(guest::Load32(out), handle);
}

}  // namespace
}  // namespace game
