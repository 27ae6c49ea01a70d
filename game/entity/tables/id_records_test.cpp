#include "game/entity/tables/id_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/entity/tables/setup_records.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

class IdRecordsTest : public testing_support::ConsoleMemoryTest {
 protected:
  testing_support::LogCapture capture_;
};

TEST_F(IdRecordsTest, IdsMapToSaveSlotsFixedRecordsOrNothing) {
  EXPECT_EQ(IsIndexBelow7(0), 1u);
  EXPECT_EQ(IsIndexBelow7(6), 1u);
  EXPECT_EQ(IsIndexBelow7(7), 0u);
  EXPECT_EQ(IsIndexBelow7(-1), 0u);
  EXPECT_EQ(GetIdRecord(6), GetSaveDataSlot(6));
  EXPECT_EQ(GetIdPartBlock(6), GetSaveDataSlot(6) + 420);
  // No fixed record until game data maps one.
  for (u32 id : {7u, 100u, 224u, 225u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetId225TableEntry(id), kNoIdRecord) << id;
    EXPECT_EQ(GetIdRecord(id), 0u) << id;
    EXPECT_EQ(GetIdPartBlock(id), 0u) << id;
  }
  (*IdRecordMap)[100] = 174;
  EXPECT_EQ(GetIdRecord(100), guest::AddressOf(SaveTemplateBlock->firstParts[174]));
  EXPECT_EQ(GetIdPartBlock(100), guest::AddressOf(SaveTemplateBlock->partBlocks[174]));
  (*IdRecordMap)[101] = 175;  // past the template records: none
  EXPECT_EQ(GetIdRecord(101), 0u);
  EXPECT_EQ(LookupIdRecord(100), GetIdRecord(100));
}

TEST_F(IdRecordsTest, SaveSlotsOutsideTheSevenAreRefused) {
  EXPECT_EQ(GetSaveDataSlot(7), 0u);
  EXPECT_FALSE(capture_.Messages("save").empty());
}

TEST_F(IdRecordsTest, ClearingASlotSetsItsEntries) {
  const u32 slot = GetSaveDataSlot(2);
  std::memset(guest::HostAddress(slot), 0x5A, sizeof(SaveSlot));
  SaveSlot::Clear(slot);
  const SaveSlot& s = *guest::View<SaveSlot>(slot);
  EXPECT_EQ(s.valueBytes[0], 0u);
  EXPECT_EQ(s.partIds[65], 0u);
  for (const SlotEntry& e : s.entries) {
    EXPECT_EQ(e.itemId, 0xFFFFu);
    EXPECT_EQ(e.item.column, 0xFFFFu);
    EXPECT_EQ(e.item.key, 0xFFFFu);
    EXPECT_EQ(e.item.level, 0u);
  }
  EXPECT_EQ(s.pad_2EE[0], 0u);
}

TEST_F(IdRecordsTest, RatingsAreTheMeanPlusOneAtMostOneHundred) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(8);
  const struct {
    u8 bytes[8];
    u32 rating;
  } cases[] = {{{0, 0, 0, 0, 0, 0, 0, 255}, 1},
               {{70, 70, 70, 70, 70, 70, 70, 0}, 71},
               {{100, 100, 100, 100, 100, 100, 99, 0}, 100},
               {{255, 255, 255, 255, 255, 255, 255, 0}, 100}};
  for (const auto& c : cases) {
    std::memcpy(guest::HostAddress(record), c.bytes, 8);
    EXPECT_EQ(ComputeBuildRating(record), c.rating) << static_cast<int>(c.bytes[0]);
  }
}

TEST_F(IdRecordsTest, ResourceIds) {
  EXPECT_EQ(ResolveArchiveResourceId(3, 1, 1), 310u);
  EXPECT_EQ(ResolveArchiveResourceId(0, 0, 0), 0u);
  // Without an archive entry a fixed record falls back to its sub-index 0 base.
  EXPECT_EQ(ResolveArchiveResourceId(12, 3, 0), 1200u);
  EXPECT_EQ(ResolveArchiveResourceId(12, 0, 1), 1200u);
  EXPECT_EQ(DivideBy100(1299), 12u);
  EXPECT_EQ(GetResourceSubIndex(1236), 3u);
}

TEST_F(IdRecordsTest, SetUpRecordsFallBackToTheDefault) {
  EXPECT_EQ(GetSetupRecord(0), DefaultSetupRecord.address());
  guest::StackFrame frame;
  const u32 records = frame.Alloc(sizeof(SetupRecord));
  std::memset(guest::HostAddress(records), 0x11, sizeof(SetupRecord));
  *SetupRecords = SetupRecordTable{{records}, {1}};
  EXPECT_EQ(GetSetupRecord(0), records);
  EXPECT_EQ(GetSetupRecord(1), DefaultSetupRecord.address());
  const u32 params = frame.Alloc(kSetupParamsSize);
  FillSetupParams(0, params, 0);
  EXPECT_EQ(guest::Load8(params + 63), 0x11u);
  EXPECT_EQ(GetSelectionRosterId(5, 1), 225u);
  *SetupRecords = SetupRecordTable{};
}

}  // namespace
}  // namespace game
