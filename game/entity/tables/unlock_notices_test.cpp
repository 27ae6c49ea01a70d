#include "game/entity/tables/unlock_notices.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_instance.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/entity/tables/unlock_state.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/flow/game_request.h"
#include "game/save/progress_model.h"
#include "game/system/pack_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

using record_table_testing::GridItemBlock;
using record_table_testing::GridItemSpec;
using testing_support::PackBuilder;

GUEST_GLOBAL(TuningTables, NoticeTestTuning, guest::kDataSegment);
GUEST_GLOBAL(RowColumnRecord[8], NoticeTestRecords, guest::kDataSegment);

constexpr u32 kNoticeRequest = pack_fuzzing::kWordsAddress + 0x800;
constexpr u32 kNoticeInstance = pack_fuzzing::kWordsAddress + 0x900;

class UnlockNoticeTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    savedGrid_ = *GridTableInstance;
    savedTuning_ = *TuningTablesInstance;
    savedInstance_ = *GameInstancePointer;
    *GridTableInstance = 0;
  }
  void TearDown() override {
    if (const u32 grid = *GridTableInstance) {
      GridTable::Release(grid);
      FreeHeapBlock(grid, kHeapBlockObject);
    }
    *GridTableInstance = savedGrid_;
    *TuningTablesInstance = savedTuning_;
    *GameInstancePointer = savedInstance_;
    PackTest::TearDown();
  }
  // Row 0 cells of the grid from {column, items}.
  void LoadGrid(const std::vector<std::pair<u32, std::vector<GridItemSpec>>>& cells) {
    PackBuilder set;
    for (const auto& [column, items] : cells) set.Add(*GridItemKeyBase + column, GridItemBlock(items));
    const Bytes pack = PackBuilder().Add(0, set.Build()).Build();
    LoadGridTable(Place(pack, 1), static_cast<u32>(pack.size()));
  }
  const GameRequest& Request() const { return *guest::View<GameRequest>(kNoticeRequest); }
  std::string Text(u32 i) const { return &(*NoticeTexts)[i][0]; }

 private:
  u32 savedGrid_ = 0;
  u32 savedTuning_ = 0;
  u32 savedInstance_ = 0;
};

TEST_F(UnlockNoticeTest, GridNoticesAnnounceSevenAtATimeInColumnOrder) {
  LoadGrid({{2, {{21}, {22}, {23}}}, {5, {{51}, {52}, {53, 1}, {54}, {55}, {56}}}, {7, {{71}}}});
  for (u32 key : {21u, 22u, 23u}) SetGridItemFlags(2, key, kUnlockedFlag);
  for (u32 key : {51u, 52u, 53u, 54u, 55u, 56u}) SetGridItemFlags(5, key, kUnlockedFlag);
  SetGridItemFlags(5, 56, kNoticeShownFlag);  // announced before
  guest::Store32(kNoticeInstance, 0xC0FFEE);
  *GameInstancePointer = kNoticeInstance;
  InitRequestRecord(kNoticeRequest);
  ASSERT_EQ(TakeGridItemNotices(kNoticeRequest), 1u);
  EXPECT_EQ(Request().words[0], 8);
  EXPECT_EQ(Request().words[1], 30500);
  EXPECT_EQ(Request().words[3], 1);
  EXPECT_EQ(Request().words[5], 0xC0FFEE);
  EXPECT_EQ(static_cast<u32>(Request().words[6]), NoticeList.address());
  EXPECT_EQ((*NoticeList)[6], guest::AddressOf(&(*NoticeTexts)[6][0]));
  EXPECT_EQ((*NoticeList)[7], 0u);
  // The three of column 2 and the first four listed of column 5 (53 is listed in mode 2 only).
  for (u32 key : {21u, 22u, 23u}) EXPECT_EQ(HasGridItemFlags(2, key, kNoticeShownFlag), 1u) << key;
  for (u32 key : {51u, 52u, 54u, 55u}) EXPECT_EQ(HasGridItemFlags(5, key, kNoticeShownFlag), 1u) << key;
  EXPECT_EQ(HasGridItemFlags(5, 53, kNoticeShownFlag), 0u);
  // The next call announces what is left: nothing but 53, which is never listed, so nothing.
  SetGridItemFlags(7, 71, kUnlockedFlag);
  InitRequestRecord(kNoticeRequest);
  ASSERT_EQ(TakeGridItemNotices(kNoticeRequest), 1u);
  EXPECT_EQ(HasGridItemFlags(7, 71, kNoticeShownFlag), 1u);
  EXPECT_EQ(HasGridItemFlags(5, 53, kNoticeShownFlag), 0u);
  EXPECT_EQ(TakeGridItemNotices(kNoticeRequest), 0u);
}

TEST_F(UnlockNoticeTest, TheSeventhNoticeStopsTheCallAndTheNextTakesTheRest) {
  LoadGrid({{2, {{21}, {22}, {23}}}, {5, {{51}, {52}, {53}, {54}, {55}}}});
  for (u32 key : {21u, 22u, 23u}) SetGridItemFlags(2, key, kUnlockedFlag);
  for (u32 key : {51u, 52u, 53u, 54u, 55u}) SetGridItemFlags(5, key, kUnlockedFlag);
  InitRequestRecord(kNoticeRequest);
  ASSERT_EQ(TakeGridItemNotices(kNoticeRequest), 1u);
  EXPECT_EQ(HasGridItemFlags(5, 54, kNoticeShownFlag), 1u);
  EXPECT_EQ(HasGridItemFlags(5, 55, kNoticeShownFlag), 0u);
  ASSERT_EQ(TakeGridItemNotices(kNoticeRequest), 1u);
  EXPECT_EQ(HasGridItemFlags(5, 55, kNoticeShownFlag), 1u);
  EXPECT_EQ(Text(1), "");  // one text this time
  EXPECT_EQ(TakeGridItemNotices(kNoticeRequest), 0u);
}

TEST_F(UnlockNoticeTest, TheUpdateUnlocksMetItemsAndMarksTrivialOnesAnnounced) {
  LoadGrid({{3, {{31}, {32}, {33, 1}}}});
  *TuningTablesInstance = NoticeTestTuning.address();
  RowColumnCell& cell = NoticeTestTuning->rowColumnTable.cells[3];
  cell.count = 3;
  cell.records = NoticeTestRecords.address();
  auto& records = *NoticeTestRecords;
  records[0].requirementLevels[0] = 1;  // key 31: trivial, and met with progress 1
  records[1].requirementLevels[0] = 3;  // key 32: met with progress 3
  records[2].requirementCode = 0;       // key 33 (listed in mode 2 only): trivial and met
  SaveDataBody& body = *guest::View<SaveDataBody>(GetSaveDataBody());
  body.progressValues[0].value = 0;
  UpdateUnlocks();
  EXPECT_EQ(SaveDataB->gridItemFlags[2][0], kNoticeShownFlag | kRequirementsTrivialFlag);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][1], 0u);
  body.progressValues[0].value = 3;
  UpdateUnlocks();
  EXPECT_EQ(SaveDataB->gridItemFlags[2][0], kUnlockedFlag | kNoticeShownFlag | kRequirementsTrivialFlag);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][1], kUnlockedFlag);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][2], kUnlockedFlag | kNoticeShownFlag | kRequirementsTrivialFlag);
  // Only key 32 is due; the unlisted 33 is unlocked and never announced.
  InitRequestRecord(kNoticeRequest);
  ASSERT_EQ(TakeGridItemNotices(kNoticeRequest), 1u);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][1], kUnlockedFlag | kNoticeShownFlag);
  EXPECT_EQ(TakeGridItemNotices(kNoticeRequest), 0u);
  // Nothing due among the items either: the request stays as it was.
  InitRequestRecord(kNoticeRequest);
  EXPECT_EQ(TakeItemNotice(kNoticeRequest), 0u);
  EXPECT_EQ(Request().words[1], 99999);
  EXPECT_EQ(TakeCatalogueNotices(kNoticeRequest), 0u);
}

}  // namespace
}  // namespace game
