#include "game/entity/assembler/design_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/localized_string_table.h"
#include "game/entity/assembler/assembler_records_test_support.h"
#include "game/entity/assembler/default_parts.h"
#include "game/entity/tables/id_list_set.h"
#include "game/entity/tables/id_records.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using testing_support::PlantedTuningTables;
using testing_support::TestGridItem;
using testing_support::TestGridTable;

// A string table that gives one text for every id and says whether its bank is loaded.
GUEST_GLOBAL(char[256], DesignTestText, guest::kDataSegment);
GUEST_GLOBAL(be<u32>[2], DesignTestStrings, guest::kDataSegment);
bool designTestNamesAvailable = true;
std::vector<u32> designTestAskedIds;
u32 DesignTestStrings_GetString(u32, u32 id) {
  designTestAskedIds.push_back(id);
  return DesignTestText.address();
}
u32 DesignTestStrings_HasString(u32, u32 id) {
  designTestAskedIds.push_back(id);
  return designTestNamesAvailable ? 1 : 0;
}
GUEST_FUNCTION_AUTO(DesignTestStrings_GetString);
GUEST_FUNCTION_AUTO(DesignTestStrings_HasString);
GUEST_CLASS_TABLE(DesignTestStringsTable, {nullptr, nullptr, nullptr, nullptr, nullptr, DesignTestStrings_GetString,
                                           nullptr, nullptr, DesignTestStrings_HasString});

// The default-part lists of the tuning tables' id-list set.
GUEST_GLOBAL(IdListEntry[2], DesignTestIdEntries, guest::kDataSegment);
GUEST_GLOBAL(u8[4][kIdListItemSize], DesignTestIdItems, guest::kDataSegment);

inline constexpr u32 kTemplateOf201 = 5;

class DesignRecordTest : public testing_support::AssemblerRecordsTest {
 protected:
  void SetUp() override {
    AssemblerRecordsTest::SetUp();
    designTestNamesAvailable = true;
    designTestAskedIds.clear();
    (*DesignTestStrings)[0] = DesignTestStringsTable.address();
    *LocalizedStringTablePtr = DesignTestStrings.address();
  }

  static DesignRecord& D(u32 design) { return *guest::View<DesignRecord>(design); }
  static u32 Part(u32 design, u32 i) { return design + offsetof(DesignRecord, parts) + i * kPartRecordSize; }
  static std::vector<u8> EmptyPart() {
    const u32 scratch = Room(3900);
    InitColourSchemeRecord(scratch);
    return Bytes(scratch, kPartRecordSize);
  }
  // Record 201's profile and settings blocks, as recognisable bytes.
  static void PlantRecord201() {
    (*IdRecordMap)[kDefaultDesignRecordId] = kTemplateOf201;
    for (u32 i = 0; i < kDesignProfileSize; ++i) {
      SaveTemplateBlock->firstParts[kTemplateOf201][i] = static_cast<u8>(i * 7 + 1);
    }
    for (u32 i = 0; i < kDesignSettingsSize; ++i) {
      SaveTemplateBlock->partBlocks[kTemplateOf201][i] = static_cast<u8>(i * 3 + 2);
    }
  }
  static std::vector<u8> Record201Profile() {
    return Bytes(guest::AddressOf(SaveTemplateBlock->firstParts[kTemplateOf201]), kDesignProfileSize);
  }
  static void SetText(const std::string& text) { std::strcpy(*DesignTestText, text.c_str()); }

  testing_support::LogCapture log_;
};

TEST_F(DesignRecordTest, AnEmptyDesignIsZeroButForItsTenEmptyParts) {
  FillRoom(0xAA);
  const u32 design = Room();
  EXPECT_EQ(InitDesignRecordAndReturn(design), design);
  std::vector<u8> expected(kDesignRecordSize, 0);
  const std::vector<u8> part = EmptyPart();
  for (u32 i = 0; i < kDesignPartCount; ++i) std::copy(part.begin(), part.end(), expected.begin() + 552 + 100 * i);
  EXPECT_EQ(Bytes(design, kDesignRecordSize), expected);
  EXPECT_EQ(guest::Load8(design + kDesignRecordSize), 0xAAu);
}

TEST_F(DesignRecordTest, PartsOfAKindSelectTheirCellWhileThePartTableIsLoaded) {
  PlantPartCell(0, 4, {1, 2});
  PlantPartCell(0, 6, {3});
  const u32 r = PartRecord(0);
  ResetRecordForKind(r, 4, 1);
  const GridTable& grid = *guest::View<GridTable>(TestGridTable());
  EXPECT_EQ(grid.selectedColumn, 4);
  EXPECT_EQ(grid.selectionMode, 1);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(r)->kind, 4u);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(r)->key, kNoPartKey);
  // Without the table the record is still made; a kind without a column selects nothing.
  SetNotReady();
  ResetRecordForKind(r, 6, 0);
  EXPECT_EQ(grid.selectedColumn, 4);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(r)->kind, 6u);
  SetReady();
  ResetRecordForKind(r, 11, 0);
  EXPECT_EQ(grid.selectedColumn, 4);
  EXPECT_EQ(log_.Messages("entity").size(), 1u);

  FillRoom(0xAA);
  ResetDesignRecordKinds(Room(), 0);
  for (u32 i = 0; i < kDesignPartCount; ++i) {
    std::vector<u8> expected = EmptyPart();
    expected[2] = static_cast<u8>(i + 1);
    EXPECT_EQ(Bytes(PartRecord(i), kPartRecordSize), expected) << i;
  }
  EXPECT_EQ(guest::Load8(PartRecord(10)), 0xAAu);
}

TEST_F(DesignRecordTest, DefaultDesignsTakeRecord201AndEachNameOnlyWhereItFits) {
  PlantRecord201();
  struct Case {
    u32 length;
    bool first, second, third;  // capacities 67, 193, 97
  } cases[] = {{66, true, true, true}, {67, false, true, true}, {96, false, true, true},
               {97, false, true, false}, {192, false, true, false}, {193, false, false, false}};
  const u32 design = Room();
  for (const Case& c : cases) {
    SetText(std::string(c.length, 'n'));
    FillRoom(0xAA);
    designTestAskedIds.clear();
    InitDesignRecordDefaults(design, 0);
    std::vector<u8> expected = Record201Profile();
    struct Name {
      u32 offset;
      bool fits;
    } names[] = {{30, c.first}, {98, c.second}, {292, c.third}};
    for (const Name& n : names) {
      if (!n.fits) continue;
      std::fill(expected.begin() + n.offset, expected.begin() + n.offset + c.length, 'n');
      expected[n.offset + c.length] = 0;
    }
    expected[24] = 0x10;  // 4,096 at 24 and 26
    expected[25] = 0;
    expected[26] = 0x10;
    expected[27] = 0;
    expected[392] = 1;
    EXPECT_EQ(Bytes(design, kDesignProfileSize), expected) << c.length;
    EXPECT_EQ(designTestAskedIds, (std::vector<u32>{kDefaultDesignNamesCheckText, kDefaultDesignNameText,
                                                    kDefaultDesignNameText, kDefaultDesignNameText}));
  }
  EXPECT_EQ(Bytes(design + 420, kDesignSettingsSize),
            Bytes(guest::AddressOf(SaveTemplateBlock->partBlocks[kTemplateOf201]), kDesignSettingsSize));
  for (u32 i = 0; i < kDesignPartCount; ++i) {
    EXPECT_EQ(guest::View<ColourSchemeRecord>(Part(design, i))->kind, i + 1) << i;
    EXPECT_EQ(guest::View<ColourSchemeRecord>(Part(design, i))->key, kNoPartKey) << i;
  }
  EXPECT_EQ(D(design).partsFlag, 1u);
  EXPECT_EQ(Bytes(design + 1553, 71), std::vector<u8>(71, 0));
  EXPECT_TRUE(log_.Messages("entity").empty());
}

TEST_F(DesignRecordTest, NamesStayRecord201sWhileTheStringsAreNotThere) {
  PlantRecord201();
  SetText("a name");
  const u32 design = Room();
  designTestNamesAvailable = false;
  InitDesignRecordDefaults(design, 0);
  EXPECT_EQ(designTestAskedIds, std::vector<u32>{kDefaultDesignNamesCheckText});
  std::vector<u8> expected = Record201Profile();
  EXPECT_EQ(Bytes(design + 30, 67), std::vector<u8>(expected.begin() + 30, expected.begin() + 97));
  *LocalizedStringTablePtr = 0;
  InitDesignRecordDefaults(design, 0);
  EXPECT_EQ(Bytes(design + 292, 97), std::vector<u8>(expected.begin() + 292, expected.begin() + 389));
}

TEST_F(DesignRecordTest, WithoutRecord201TheProfileAndSettingsStayZero) {
  SetText("n");
  FillRoom(0xAA);
  const u32 design = Room();
  InitDesignRecordDefaults(design, 0);
  std::vector<u8> expected(kDesignProfileSize + kDesignSettingsSize, 0);
  expected[24] = 0x10;
  expected[26] = 0x10;
  for (u32 offset : {30u, 98u, 292u}) expected[offset] = 'n';
  expected[392] = 1;
  EXPECT_EQ(Bytes(design, kDesignProfileSize + kDesignSettingsSize), expected);
  EXPECT_EQ(log_.Messages("entity").size(), 1u);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(Part(design, 9))->kind, 10u);
}

TEST_F(DesignRecordTest, DefaultPartsComeFromThePresetsListAndThePartTable) {
  const u32 entries2 = PlantPartCell(0, 2, {20, 21});
  PlantPartCell(0, 5, {30, 31});
  PutItemHeadPattern(0, 2, 1, 100);
  PutEntryBytes(entries2 + kGridItemParamsSize, 2, {9, 8, 7, 6});
  // Preset 77: kind 2 part 21 (before a second kind-2 part), kind 5 part 99, which the cell does
  // not hold (its first part then).
  const u16 items[][2] = {{21, 2}, {99, 5}, {20, 2}};
  for (u32 i = 0; i < 3; ++i) {
    guest::Store16(guest::AddressOf((*DesignTestIdItems)[i]), items[i][0]);
    (*DesignTestIdItems)[i][2] = static_cast<u8>(items[i][1]);
  }
  (*DesignTestIdEntries)[0] = IdListEntry{1, 0, {50}, {guest::AddressOf((*DesignTestIdItems)[3])}};
  (*DesignTestIdEntries)[1] = IdListEntry{3, 0, {77}, {guest::AddressOf((*DesignTestIdItems)[0])}};
  PlantedTuningTables->idListSet.counts[0] = 2;
  PlantedTuningTables->idListSet.lists[0] = DesignTestIdEntries.address();

  PlantRecord201();
  SetText("n");
  const u32 design = Room();
  InitDesignRecordDefaultParts(design, 77, 1);
  for (u32 i = 0; i < kDesignPartCount; ++i) {
    const ColourSchemeRecord& p = *guest::View<ColourSchemeRecord>(Part(design, i));
    EXPECT_EQ(p.kind, i + 1) << i;
    EXPECT_EQ(p.key, i == 1 ? 21u : i == 4 ? 30u : kNoPartKey) << i;
  }
  const u32 part2 = Part(design, 1);
  std::vector<u8> head = Bytes(TestGridItem(0, 2, 1), kPartItemHeadSize);
  std::copy_n(std::vector<u8>{9, 8, 7, 6}.begin(), 4, head.begin());  // the grid entry's zone bounds
  head[34] = 0;                                                       // its bytes 7 and 8
  head[36] = 0;
  EXPECT_EQ(Bytes(part2 + 60, kPartItemHeadSize), head);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(part2)->zoneColours[0], 0u);
  EXPECT_EQ(D(design).partsFlag, 1u);
  EXPECT_EQ(D(design).profile.defaultFlag, 1u);

  // Another preset, no tuning tables or no part table: every part empty but for its kind.
  const auto expectEmptyParts = [&](const char* what) {
    for (u32 i = 0; i < kDesignPartCount; ++i) {
      std::vector<u8> expected = EmptyPart();
      expected[2] = static_cast<u8>(i + 1);
      EXPECT_EQ(Bytes(Part(design, i), kPartRecordSize), expected) << what << " " << i;
    }
  };
  InitDesignRecordDefaultParts(design, 78, 1);
  expectEmptyParts("preset 78");
  *TuningTablesInstance = 0;
  InitDesignRecordDefaultParts(design, 77, 1);
  expectEmptyParts("no tuning tables");
  *TuningTablesInstance = PlantedTuningTables.address();
  SetNotReady();
  InitDesignRecordDefaultParts(design, 77, 1);
  expectEmptyParts("no part table");
  // A kind without a column in the part table stays empty (logged).
  SetReady();
  const size_t logged = log_.Messages("entity").size();
  BuildDefaultEntry(PartRecord(20), 77, 11, 0);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(PartRecord(20))->kind, 11u);
  EXPECT_EQ(guest::View<ColourSchemeRecord>(PartRecord(20))->key, kNoPartKey);
  EXPECT_EQ(log_.Messages("entity").size(), logged + 1);
}

}  // namespace
}  // namespace game
