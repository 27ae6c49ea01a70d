#include "game/save/save_slots.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/app/game_instance.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/record_table116.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/id_list_set.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/value_profile_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "game/save/slot_entries.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

GUEST_GLOBAL(IdListEntry[6], TemplateTestEntries, guest::kDataSegment);
GUEST_GLOBAL(IdListItem[6][12], TemplateTestParts, guest::kDataSegment);
GUEST_GLOBAL(ValueProfile[3], TemplateTestProfiles, guest::kDataSegment);
GUEST_GLOBAL(RecordTable116, TemplateTestRecordTable, guest::kDataSegment);
GUEST_GLOBAL(TableRecord116[4], TemplateTestRecords, guest::kDataSegment);

struct PartSpec {
  u16 key;
  u8 column;
};

class SaveSlotsTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    body_ = GetSaveDataBody();
  }
  void TearDown() override {
    DestroyGameInstance();
    GameHeapTest::TearDown();
  }
  static SaveDataBody& Body() { return SaveDataA->body; }
  static SaveSlot& Slot(u32 s) { return SaveDataA->slots[s]; }
  static void UseSlot(u32 s) {
    Slot(s).inUse = 1;
    Slot(s).rosterId = static_cast<u16>(s);
  }
  static u32 UsedItems() { return SaveDataBody::CountUsedEntries(GetSaveDataBody()); }

  // The catalogue: template list entries (id, parts) in the order given.
  static void PlantTemplates(std::initializer_list<std::pair<s16, std::vector<PartSpec>>> templates) {
    testing_support::PlantTestTables();
    u32 e = 0;
    for (const auto& [id, parts] : templates) {
      IdListEntry& entry = (*TemplateTestEntries)[e];
      entry.id = id;
      entry.itemCount = static_cast<u8>(parts.size());
      entry.items = guest::AddressOf(&(*TemplateTestParts)[e][0]);
      for (u32 p = 0; p < parts.size(); ++p) {
        (*TemplateTestParts)[e][p].key = parts[p].key;
        (*TemplateTestParts)[e][p].column = parts[p].column;
      }
      ++e;
    }
    testing_support::PlantedTuningTables->idListSet.counts[0] = e;
    testing_support::PlantedTuningTables->idListSet.lists[0] = TemplateTestEntries.address();
  }
  // Catalogue record (column, key) with field 21 and the value-profile index (field 22).
  static void PlantRecord(u32 column, u16 key, u8 field21, u8 profile) {
    const u32 record = testing_support::FillTestColumn(0, column, {key});
    guest::View<RowColumnRecord>(record)->kind21 = field21;
    guest::View<RowColumnRecord>(record)->kind22 = profile;
  }
  // Profile p holds 1000 p + k at value k.
  static void PlantProfiles() {
    for (u32 p = 0; p < 3; ++p) {
      for (u32 k = 0; k < kValueProfileValueCount; ++k) (*TemplateTestProfiles)[p].values[k] = static_cast<u16>(1000 * p + k);
    }
    testing_support::PlantedTuningTables->valueProfiles.count = 3;
    testing_support::PlantedTuningTables->valueProfiles.records = TemplateTestProfiles.address();
  }

  u32 body_ = 0;
};

TEST_F(SaveSlotsTest, DeletingTheCurrentSlotRemovesItsItemsAndMovesTheSlotWordsToAnotherUsedSlot) {
  CreateGameInstance();
  ASSERT_NE(GetGameInstance(), 0u);
  for (u16 k = 0; k < 7; ++k) Body().items[k] = ProgressItem{{1}, {static_cast<u16>(10 + k)}, {0}, {0}};
  Body().items[2].column = 1;
  Body().items[5].column = 7;
  Body().items[6].column = 7;
  UseSlot(1);
  UseSlot(3);
  UseSlot(5);
  SetSlotEntryId(GetSaveDataSlot(3), 1, 2);
  SetSlotEntryId(GetSaveDataSlot(3), 7, 5);
  SetSlotEntryId(GetSaveDataSlot(1), 7, 6);
  Body().currentSlot = 3;
  guest::View<GameInstance>(GetGameInstance())->header.saveSlot = 3;
  guest::View<EntryRecord>(GetGameInstanceRecord(0))->id = 305;

  DeleteSaveSlot(GetSaveDataSlot(3));
  EXPECT_EQ(UsedItems(), 5u);
  EXPECT_EQ(Body().items[4].key, 16u);  // slot 1's item, moved down twice
  EXPECT_EQ(GetSlotEntryId(GetSaveDataSlot(1), 7), 4u);
  EXPECT_EQ(Slot(1).entries[7].item.key, 16u);
  EXPECT_EQ(Body().currentSlot, 1u);
  EXPECT_EQ(guest::View<GameInstance>(GetGameInstance())->header.saveSlot, 1u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->id, 100u);
  EXPECT_EQ(IsSaveSlotUsed(3), 0u);
  for (const SlotEntry& entry : Slot(3).entries) EXPECT_EQ(entry.itemId, 0xFFFFu);

  // Slot 5 is not the current one: the words and the resource id stay.
  guest::View<EntryRecord>(GetGameInstanceRecord(0))->id = 140;
  DeleteSaveSlot(GetSaveDataSlot(5));
  EXPECT_EQ(Body().currentSlot, 1u);
  EXPECT_EQ(guest::View<GameInstance>(GetGameInstance())->header.saveSlot, 1u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->id, 140u);

  // The last slot in use: nothing to move to, so the words keep naming it.
  DeleteSaveSlot(GetSaveDataSlot(1));
  EXPECT_EQ(Body().currentSlot, 1u);
  EXPECT_EQ(guest::View<GameInstance>(GetGameInstance())->header.saveSlot, 1u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->id, 100u);
  EXPECT_EQ(UsedItems(), 4u);
}

TEST_F(SaveSlotsTest, DeletingWithoutAGameInstanceOrWithABadCurrentSlotStaysInBounds) {
  UseSlot(2);
  UseSlot(4);
  Body().currentSlot = 4;
  DeleteSaveSlot(GetSaveDataSlot(4));
  EXPECT_EQ(Body().currentSlot, 2u);
  CreateGameInstance();
  // A current slot beyond the seven (a bad save) gives no resource id of its own.
  Slot(2).inUse = 0;
  Slot(2).rosterId = 9;
  Body().currentSlot = 9;
  guest::View<EntryRecord>(GetGameInstanceRecord(0))->id = 950;
  DeleteSaveSlot(GetSaveDataSlot(2));
  EXPECT_EQ(Body().currentSlot, 9u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->id, 950u);
}

TEST_F(SaveSlotsTest, FillingFromATemplateAddsItsPartsAndDerivesTheSlotsValues) {
  PlantTemplates({{500, {{60, 10}, {61, 7}, {62, 12}, {63, 6}}}});
  PlantRecord(10, 60, 0x2A, 0);
  PlantRecord(7, 61, 0, 2);
  PlantRecord(6, 63, 0, 1);
  PlantProfiles();
  Body().items[0] = ProgressItem{{1}, {1}, {0}, {0}};
  const u32 slot = GetSaveDataSlot(4);
  Slot(4).partIds[2] = 7;
  Slot(4).partIds[27] = 7;

  FillSlotFromTemplateList(slot, 499);  // no such template: nothing
  EXPECT_EQ(UsedItems(), 1u);
  FillSlotFromTemplateList(slot, 500);
  EXPECT_EQ(UsedItems(), 5u);
  EXPECT_EQ(GetSlotEntryId(slot, 10), 1u);
  EXPECT_EQ(GetSlotEntryId(slot, 7), 2u);
  EXPECT_EQ(GetSlotEntryId(slot, 6), 4u);
  EXPECT_EQ(Body().items[3].column, 12u);  // added, but no entry of column 12
  EXPECT_EQ(Slot(4).entries[7].item.key, 61u);
  EXPECT_EQ(Slot(4).entries[7].item.column, 7u);
  EXPECT_EQ(Slot(4).derivedValue, 0x2Au);
  for (u32 k = 3; k <= 26; ++k) {
    EXPECT_EQ(Slot(4).partIds[k], (k % 2 == 0 ? 2000u : 1000u) + k) << k;
  }
  EXPECT_EQ(Slot(4).partIds[2], 7u);
  EXPECT_EQ(Slot(4).partIds[27], 7u);
}

TEST_F(SaveSlotsTest, TemplatePartsStopAtElevenAndAFullInventoryLeavesTheEntryEmpty) {
  std::vector<PartSpec> parts;
  for (u8 c = 0; c < 11; ++c) parts.push_back({static_cast<u16>(70 + c), c});
  parts.push_back({99, 3});  // a twelfth part is not used
  PlantTemplates({{501, parts}, {502, {{80, 5}}}});
  const u32 slot = GetSaveDataSlot(0);
  FillSlotFromTemplateList(slot, 501);
  EXPECT_EQ(UsedItems(), 11u);
  EXPECT_EQ(Slot(0).entries[3].item.key, 73u);

  for (u32 k = 0; k < kProgressItemCount; ++k) Body().items[k] = ProgressItem{{1}, {1}, {0}, {0}};
  FillSlotFromTemplateList(slot, 502);
  EXPECT_EQ(GetSlotEntryId(slot, 5), 0xFFFFu);
}

TEST_F(SaveSlotsTest, DerivedValuesSkipTheStepsWhoseRecordsAreMissing) {
  const u32 slot = GetSaveDataSlot(6);
  for (u32 k = 0; k < kSlotPartIdCount; ++k) Slot(6).partIds[k] = 5;
  Slot(6).derivedValue = 3;
  RecomputeSlotDerivedValues(slot);  // no catalogue, no record table: nothing changes
  EXPECT_EQ(Slot(6).derivedValue, 3u);
  for (u32 k = 0; k < kSlotPartIdCount; ++k) EXPECT_EQ(Slot(6).partIds[k], 5u) << k;

  // The record linked from part id 54, and the group records that name its link.
  const struct {
    u16 key, group, subGroup;
  } records[] = {{33, 9, 12}, {400, 4, 12}, {600, 6, 12}, {700, 7, 13}};
  for (u32 i = 0; i < 4; ++i) {
    (*TemplateTestRecords)[i].key = records[i].key;
    (*TemplateTestRecords)[i].group = records[i].group;
    (*TemplateTestRecords)[i].subGroup = records[i].subGroup;
  }
  TemplateTestRecordTable->count = 4;
  TemplateTestRecordTable->records = TemplateTestRecords.address();
  *RecordTable116Ptr = TemplateTestRecordTable.address();
  Slot(6).partIds[54] = 33;
  RecomputeSlotDerivedValues(slot);
  EXPECT_EQ(Slot(6).partIds[55], 400u);
  EXPECT_EQ(Slot(6).partIds[56], 600u);
  EXPECT_EQ(Slot(6).partIds[50], 0u);  // group 7 lists no record of link 12
  Slot(6).partIds[54] = 34;  // no such record: the linked ids stay
  RecomputeSlotDerivedValues(slot);
  EXPECT_EQ(Slot(6).partIds[55], 400u);
}

TEST_F(SaveSlotsTest, RebuildingTheTemplatesTakesMappedIdsAndAtMostElevenParts) {
  (*IdRecordMap)[40] = 12;
  (*IdRecordMap)[42] = 13;
  (*IdRecordMap)[43] = 300;  // past the template block
  (*IdRecordMap)[3] = 14;    // a save slot id: skipped whatever the map says
  std::vector<PartSpec> many;
  for (u8 c = 0; c < 11; ++c) many.push_back({static_cast<u16>(200 + c), c});
  many.push_back({999, 0});
  PlantTemplates({{3, {{1, 1}}}, {40, {{70, 10}, {71, 2}, {72, 11}}}, {41, {{1, 1}}}, {42, many}, {43, {{1, 1}}}});
  PlantRecord(10, 70, 0x33, 0);
  SaveTemplateBlock->items[5][5] = ProgressItem{{5}, {5}, {5}, {5}};

  RebuildTemplateItems();
  const auto& items = SaveTemplateBlock->items;
  EXPECT_EQ(items[5][5].column, 0xFFFFu);  // every item starts empty
  EXPECT_EQ(items[12][10].key, 70u);
  EXPECT_EQ(items[12][10].column, 10u);
  EXPECT_EQ(items[12][2].key, 71u);
  EXPECT_EQ(items[12][3].key, 0xFFFFu);
  EXPECT_EQ(items[13][0].key, 200u);  // the twelfth part does not overwrite it
  EXPECT_EQ(items[13][10].key, 210u);
  EXPECT_EQ(items[14][1].key, 0xFFFFu);
  EXPECT_EQ(guest::View<SaveSlot>(GetIdRecord(40))->derivedValue, 0x33u);
  EXPECT_EQ(SaveDataA->slots[3].entries[1].itemId, 0xFFFFu);

  // A list count without its list names no entry.
  testing_support::PlantedTuningTables->idListSet.lists[0] = 0;
  RebuildTemplateItems();
  EXPECT_EQ(SaveTemplateBlock->items[12][10].key, 0xFFFFu);

  *TuningTablesInstance = 0;
  SaveTemplateBlock->items[12][10].key = 1;
  RebuildTemplateItems();  // no catalogue: nothing
  EXPECT_EQ(SaveTemplateBlock->items[12][10].key, 1u);
}

TEST_F(SaveSlotsTest, TheSlotReferenceReturnsToItsDefaultsWhenItNamesTheSlot) {
  IdPair& pair = SaveDataB->extraSettings.header;
  pair.entries[0] = IdPairEntry{{3}, {0}, {7}, {5}};
  pair.entries[1] = IdPairEntry{{4}, {0}, {8}, {6}};
  ReleaseSlotReference(5);
  EXPECT_EQ(pair.entries[0].id, 3u);
  ReleaseSlotReference(4);
  EXPECT_EQ(pair.entries[0].id, 100u);
  EXPECT_EQ(pair.entries[0].value, 0u);
  EXPECT_EQ(pair.entries[0].link, -1);
  EXPECT_EQ(pair.entries[1].id, 101u);
  EXPECT_EQ(pair.entries[1].link, -1);
}

TEST_F(SaveSlotsTest, TheFlowsRefreshesSyncTheEntriesAndRecomputeTheDerivedValues) {
  PlantTemplates({});
  PlantRecord(10, 60, 0x44, 0);
  Body().items[8] = ProgressItem{{10}, {60}, {20}, {0}};
  Slot(2).entries[10].itemId = 8;
  ReloadSaveSlot(2);
  EXPECT_EQ(Slot(2).entries[10].item.key, 60u);
  EXPECT_EQ(Slot(2).entries[10].item.level, 20u);
  EXPECT_EQ(Slot(2).derivedValue, 0u);
  UpdateSaveSlot(2);
  EXPECT_EQ(Slot(2).derivedValue, 0x44u);
  ReloadSaveSlot(7);
  UpdateSaveSlot(7);
}

}  // namespace
}  // namespace game
