// The draw list build and the kinds that show layout data: animated entries and nine-part frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/framework/draw/element_values.h"
#include "game/render/display_modes.h"

namespace game {
namespace {

using draw_testing::Box;
using draw_testing::Quad;

const std::vector<std::string> kEntries = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7"};
const std::vector<std::string> kImages = {"img0", "img1", "img2", "img3", "img4", "img5", "img6", "img7", "img8"};

class DrawListBuildTest : public draw_testing::ElementDrawTest {
 protected:
  // Type 0 the top group of `n` slots of type 1 (kind `kind`).
  u32 Table(u32 kind, s32 n) { return MakeTable({{0, kSlotKindTopGroup, 0}, {1, kind}}, {n}); }
};

TEST_F(DrawListBuildTest, CodesFindTheirEntriesAndImagesByName) {
  struct Case {
    const char* name;
    u32 mode;
    s32 code;
    const char* slotName;
    u32 entryIndex;
    s32 readerCount;
    u32 readerEntry;  // readerEntries[0] when there is a reader
  };
  const std::vector<Case> cases = {
      {"animation, table readers", 0, 5012, "E7", 0, 1, 7},
      {"animation, layout data readers", 1, 5012, "e7", 7, 0, 0},
      {"animation unmatched", 0, 5012, "e9", 12, 0, 0},
      {"resource matched", 0, 3004, "IMG2", 2, 0, 0},
      {"resource unmatched", 0, 3004, "nothing", 4, 0, 0},
      {"negative code", 0, -3005, "img1", static_cast<u32>(-5), 0, 0},
      {"other category", 0, 7020, "img1", 20, 0, 0},
  };
  for (const Case& c : cases) {
    const u32 table = Table(kSlotKindEntry, 1);
    Tab(table)->layoutData = MakeData(c.mode, kImages, kEntries);
    Rec(table, 0)->typeIndex = 1;
    Rec(table, 0)->code = c.code;
    Name(Rec(table, 0), c.slotName);
    BuildElementDrawList(table, 0, 0);
    EXPECT_EQ(Rec(table, 0)->entryIndex, c.entryIndex) << c.name;
    EXPECT_EQ(Tab(table)->readerCount, c.readerCount) << c.name;
    EXPECT_EQ(Tab(table)->readers != 0, c.readerCount > 0) << c.name;
    if (c.readerCount > 0) {
      EXPECT_EQ(guest::Load32(Tab(table)->readerEntries), c.readerEntry) << c.name;
      EXPECT_EQ(Reader(table, 0)->loopLimit, -1) << c.name;  // constructed
    }
    EXPECT_EQ(Tab(table)->listBuilt, 1u) << c.name;
  }
}

TEST_F(DrawListBuildTest, RecordsAreTiedToTypesAndTextsWithinTheirTables) {
  const u32 source = MakeTable({{0, kSlotKindTopGroup, 0}, {1, kSlotKindQuad}}, {0});
  const u32 table = Table(kSlotKindQuad, 4);
  Tab(table)->sourceTable = source;
  const u32 ids = OperatorNewArray(8);
  guest::Store32(ids, 111);
  guest::Store32(ids + 4, 222);
  Tab(table)->base.stringIds = ids;
  Tab(table)->stringIdCount = 2;
  struct Case {
    s32 typeIndex;
    s32 textMode;
    u32 textIndex;
    u32 typeRecord;
    u32 stringId;
  };
  const u32 sourceTypes = Tab(source)->base.typeRecords;
  const u32 ownTypes = Tab(table)->base.typeRecords;
  const std::vector<Case> cases = {
      {1, 1, 1, ownTypes + sizeof(SlotTypeRecord), 222},
      {-1, 0, 1, sourceTypes + sizeof(SlotTypeRecord), 0xFFFFFFFF},
      // Past the source table's type records, past the own ones, past the string ids.
      {-2, 1, 2, 0, 0xFFFFFFFF},
      {2, 1, 0, 0, 111},
  };
  for (u32 i = 0; i < cases.size(); ++i) {
    Rec(table, static_cast<s32>(i))->typeIndex = cases[i].typeIndex;
    Rec(table, static_cast<s32>(i))->textMode = cases[i].textMode;
    Rec(table, static_cast<s32>(i))->textIndex = cases[i].textIndex;
    Rec(table, static_cast<s32>(i))->alphaOverride = 0.75f;
    Place(Rec(table, static_cast<s32>(i)), cases[i].typeIndex, static_cast<f32>(10 * i), 0, 4, 4);
  }
  // A quad type names no group: it gets no records.
  Ty(table, 1)->groupIndex = 7;
  BuildElementDrawList(table, 0, 0);
  for (u32 i = 0; i < cases.size(); ++i) {
    const SlotRecord* r = Rec(table, static_cast<s32>(i));
    EXPECT_EQ(r->typeRecord, cases[i].typeRecord) << i;
    EXPECT_EQ(r->stringId, cases[i].stringId) << i;
    EXPECT_LT(r->alphaOverride, 0.0f) << i;
  }
  // The top group's fields come from its group.
  EXPECT_EQ(Ty(table, 0)->firstRecord, Tab(table)->base.records);
  EXPECT_EQ(Ty(table, 0)->recordCount, 4u);
  EXPECT_EQ(Ty(table, 1)->recordCount, 0u);
  // Slots without a type are not drawn; the others are.
  Clear();
  DrawElementList(table, -1, 0, 0);
  EXPECT_EQ(ReplayQuads(), (std::vector<Quad>{Box(-2, -2, 2, 2), Box(8, -2, 12, 2)}));
}

TEST_F(DrawListBuildTest, SourceAnimationsBindTheSourceTablesEntriesAndRefreshKeepsTheReaders) {
  const u32 source = MakeTable({{0, kSlotKindTopGroup, 0}}, {0});
  Tab(source)->layoutData = MakeData(0, kImages, {"s0", "s1", "s2"});
  const u32 table = Table(kSlotKindSourceEntry, 2);
  Tab(table)->layoutData = MakeData(0, kImages, kEntries);
  Tab(table)->sourceTable = source;
  Rec(table, 0)->typeIndex = 1;
  Rec(table, 0)->code = 6000;
  Name(Rec(table, 0), "s2");
  Rec(table, 1)->typeIndex = 1;
  Rec(table, 1)->code = 5000;
  Name(Rec(table, 1), "e3");
  BuildElementDrawList(table, 0, 0);
  ASSERT_EQ(Tab(table)->readerCount, 2);
  EXPECT_EQ((std::vector<u32>{Rec(table, 0)->entryIndex, Rec(table, 1)->entryIndex}), (std::vector<u32>{0, 1}));
  EXPECT_EQ(guest::Load32(Tab(table)->readerEntries), 2u);
  EXPECT_EQ(guest::Load32(Tab(table)->readerEntries + 4), 3u);
  const u32 readers = Tab(table)->readers;
  Reader(table, 0)->loopLimit = 9;
  BuildElementDrawList(table, 1, 0);
  EXPECT_EQ(Tab(table)->readers, readers);
  EXPECT_EQ(Reader(table, 0)->loopLimit, 9);
  // A full build makes them anew.
  BuildElementDrawList(table, 0, 1);
  EXPECT_EQ(Reader(table, 0)->loopLimit, -1);
}

class EntryElementTest : public DrawListBuildTest {
 protected:
  // Top group: a kind-10 instance (record 0) of group type 2, and a kind-5 slot playing "e2"
  // (record 1, reader 0); inside the instance a kind-5 slot playing "e3" (record 2, reader 1).
  void SetUp() override {
    DrawListBuildTest::SetUp();
    table_ = MakeTable({{0, kSlotKindTopGroup, 0}, {5, kSlotKindEntry}, {20, kSlotKindGroupCopy, 1},
                        {6, kSlotKindSourceEntry}},
                       {2, 1});
    data_ = MakeData(0, kImages, kEntries);
    Tab(table_)->layoutData = data_;
    Rec(table_, 0)->typeIndex = 2;
    Place(Rec(table_, 1), 1, 0, 0, 0, 0);
    Rec(table_, 1)->code = 5000;
    Name(Rec(table_, 1), "e2");
    Place(Rec(table_, 2), 1, 0, 0, 0, 0);
    Rec(table_, 2)->code = 5000;
    Name(Rec(table_, 2), "e3");
    BuildElementDrawList(table_, 0, 0);
    ASSERT_EQ(Tab(table_)->readerCount, 2);
  }
  void Draw(u32 advance = 0) { DrawElementList(table_, -1, advance, 0); }
  u32 table_ = 0, data_ = 0;
};

TEST_F(EntryElementTest, SlotValuesGoIntoTheReaderAndTheEntryIsShown) {
  struct Case {
    const char* name;
    s32 readerParam;
    f32 alphaOverride;
    u32 loopMode;
    s32 currentEntry;  // the entry the layout data shows last
  };
  const std::vector<Case> cases = {
      {"negative parameter loops", -5, -1.0f, 1, 3},
      {"parameter 0", 0, -1.0f, 0, 3},
      {"alpha 0: untouched, no update", 4, 0.0f, 7, 6},
  };
  for (const Case& c : cases) {
    Rec(table_, 2)->readerParam = c.readerParam;
    Rec(table_, 2)->alphaOverride = c.alphaOverride;
    Reader(table_, 1)->loopMode = 7;
    Data(data_)->currentEntry = 6;
    Rec(table_, 1)->hidden = 1;
    Draw();
    EXPECT_EQ(Reader(table_, 1)->loopMode, c.loopMode) << c.name;
    if (c.loopMode != 7) EXPECT_EQ(Reader(table_, 1)->loopLimit, c.readerParam) << c.name;
    EXPECT_EQ(Data(data_)->currentEntry, c.currentEntry) << c.name;
  }
}

TEST_F(EntryElementTest, PlacementFourAnchorsOnTheSlotsOwnSizeBeforeScaling) {
  Rec(table_, 0)->scaleX = 2.0f;
  std::vector<f32> xs;
  for (f32 width : {0.0f, 10.0f}) {
    Rec(table_, 2)->width = width;
    Rec(table_, 2)->placementMode = 4;
    Rec(table_, 2)->positionX = 3.0f;
    Draw();
    xs.push_back(Reader(table_, 1)->rootPosition[0]);
    EXPECT_EQ(Reader(table_, 1)->rootScale[0], 2.0f);
  }
  EXPECT_EQ(xs[0], 6.0f);
  EXPECT_EQ(xs[0] - xs[1], 20.0f * *ElementAnchorFactor);
}

TEST_F(EntryElementTest, InstanceColourScalesTheSlotsColour) {
  Rec(table_, 0)->colour[0] = 0.5f;
  Rec(table_, 0)->colour[3] = 0.5f;
  Draw();
  EXPECT_EQ((std::vector<u32>{Reader(table_, 1)->rootColour[0], Reader(table_, 1)->rootColour[1],
                              Reader(table_, 1)->rootColour[3]}),
            (std::vector<u32>{127, 255, 127}));
  // The slot outside the instance keeps full colour.
  EXPECT_EQ(Reader(table_, 0)->rootColour[0], 255u);
}

TEST_F(EntryElementTest, KindSixPlaysTheSourceTablesData) {
  const u32 source = MakeTable({{0, kSlotKindTopGroup, 0}}, {0});
  const u32 sourceData = MakeData(0, kImages, {"s0", "s1"});
  Tab(source)->layoutData = sourceData;
  Tab(table_)->sourceTable = source;
  Rec(table_, 2)->typeIndex = 3;
  Rec(table_, 2)->code = 6000;
  Name(Rec(table_, 2), "s1");
  BuildElementDrawList(table_, 0, 1);
  Data(data_)->currentEntry = 5;
  Rec(table_, 1)->hidden = 1;
  Draw();
  EXPECT_EQ(Data(sourceData)->currentEntry, 1);
  EXPECT_EQ(Data(data_)->currentEntry, 5);
}

TEST_F(EntryElementTest, AdvanceHandsTheFrameStepToTheTablesReaders) {
  Rec(table_, 1)->hidden = 1;
  Rec(table_, 2)->hidden = 1;
  Reader(table_, 0)->step = 0.25f;
  Draw(0);
  EXPECT_EQ(Reader(table_, 0)->step, 0.25f);
  Draw(1);
  EXPECT_EQ(Reader(table_, 0)->step, static_cast<f32>(DisplayRecordData->durationScale));
  EXPECT_EQ(Reader(table_, 1)->step, static_cast<f32>(DisplayRecordData->durationScale));
}

TEST_F(EntryElementTest, ASlotWithoutAReaderIsSkipped) {
  // An unmatched name keeps its code's number, which is no reader of the table.
  Rec(table_, 2)->code = 5009;
  Name(Rec(table_, 2), "missing");
  BuildElementDrawList(table_, 0, 1);
  Data(data_)->currentEntry = 6;
  Rec(table_, 1)->hidden = 1;
  Draw();
  EXPECT_EQ(Rec(table_, 2)->entryIndex, 9u);
  EXPECT_EQ(Data(data_)->currentEntry, 6);
}

// A kind-7 slot at (100, 100), 50 x 40, whose own cell's parts are 10 x 10 and name part records
// 1..9 (codes 3000 + k: image k).
class CellElementTest : public DrawListBuildTest {
 protected:
  void SetUp() override {
    DrawListBuildTest::SetUp();
    table_ = MakeTable({{0, kSlotKindTopGroup, 0}, {7, kSlotKindCell}, {0, kSlotKindGroup, 1}}, {1, 9});
    Tab(table_)->layoutData = MakeData(0, kImages, {});
    Place(Rec(table_, 0), 1, 100, 100, 50, 40);
    for (s32 k = 0; k < 9; ++k) {
      Rec(table_, 1 + k)->code = 3000 + k;
      Tab(table_)->ownCell.partSource[k] = 1 + k;
      Tab(table_)->ownCell.partWidth[k] = 10.0f;
      Tab(table_)->ownCell.partHeight[k] = 10.0f;
    }
    BuildElementDrawList(table_, 0, 0);
  }
  std::vector<Quad> Draw() {
    Clear();
    DrawElementList(table_, -1, 0, 0);
    return ReplayQuads();
  }
  u32 table_ = 0;
};

TEST_F(CellElementTest, NinePartsFrameTheSlotInOrder) {
  const auto quads = Draw();
  EXPECT_EQ(DrawnImages(), (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(quads.size(), 9u);
  EXPECT_EQ(quads[0], Box(100, 100, 110, 110));
  EXPECT_EQ(quads[1], Box(110, 100, 140, 110));
  EXPECT_EQ(quads[4], Box(110, 110, 140, 130));
  EXPECT_EQ(quads[8], Box(140, 130, 150, 140));
}

TEST_F(CellElementTest, MirroringNarrowSlotsAndBadSourcesChooseTheParts) {
  struct Case {
    const char* name;
    f32 width, height, mirrorBits;
    s32 centreSource;
    u32 frameEntry;  // the frame slot's own entry index (record 0)
    std::vector<s32> images;
  };
  const std::vector<Case> cases = {
      {"mirrored", 50, 40, 8.0f, 5, 0, {2, 1, 0, 5, 4, 3, 8, 7, 6}},
      {"vertical bit alone", 50, 40, 16.0f, 5, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"no middle column", 20, 40, 0, 5, 0, {0, 2, 3, 4, 5, 6, 8}},
      {"no middle row", 50, 15, 0, 5, 0, {0, 1, 2, 4, 6, 7, 8}},
      {"centre names no record", 50, 40, 0, 99, 0, {0, 1, 2, 3, 5, 6, 7, 8}},
      {"centre names the frame itself", 50, 40, 0, 0, 0, {0, 1, 2, 3, 0, 5, 6, 7, 8}},
      {"centre record names no image", 50, 40, 0, 0, 50, {0, 1, 2, 3, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    Rec(table_, 0)->width = c.width;
    Rec(table_, 0)->height = c.height;
    Rec(table_, 0)->mirrorBits = c.mirrorBits;
    Rec(table_, 0)->entryIndex = c.frameEntry;
    Tab(table_)->ownCell.partSource[4] = c.centreSource;
    Draw();
    EXPECT_EQ(DrawnImages(), c.images) << c.name;
  }
}

TEST_F(CellElementTest, PlacementAndRunningScaleMoveThePartsButKeepTheirSize) {
  struct Case {
    const char* name;
    u32 placement;
    f32 scale;
    Quad first;
  };
  const std::vector<Case> cases = {
      {"placement 0", 0, 1.0f, Box(100, 100, 110, 110)},
      {"placement 1: whole width, half height", 1, 1.0f, Box(50, 80, 60, 90)},
      {"placement 4: half of both", 4, 1.0f, Box(75, 80, 85, 90)},
      {"running scale 2", 0, 2.0f, Box(205, 205, 215, 215)},
  };
  for (const Case& c : cases) {
    Rec(table_, 0)->placementMode = c.placement;
    Ty(table_, 0)->scale[0] = c.scale;
    Ty(table_, 0)->scale[1] = c.scale;
    const auto quads = Draw();
    ASSERT_EQ(quads.size(), 9u) << c.name;
    EXPECT_EQ(quads[0], c.first) << c.name;
  }
}

}  // namespace
}  // namespace game
