#include "game/framework/slots/slot_table.h"

#include <gtest/gtest.h>

#include "game/core/object_array.h"
#include "game/framework/data/layout_data.h"
#include "game/framework/slots/layout_test_support.h"
#include "game/render/ag2d.h"

namespace game {
namespace {

// A parsed table: type 0 kind 5, type 1 kind 6, type 2 kind 9; slots 0..2 of those types with
// entry indices 1, 1, 0, a text slot 3 and a slot 4 whose text index is past the ids; group 1
// holds slot 5.
class SlotTableTest : public layout_testing::LayoutTest {
 protected:
  void SetUp() override {
    layout_testing::LayoutTest::SetUp();
    layout_testing::LayoutDescription d;
    d.types = {layout_testing::Ty(1, 5), layout_testing::Ty(2, 6), layout_testing::Ty(3, 9, 1)};
    layout_testing::LayoutSlotDescription text = layout_testing::Slot(0, "text");
    text.textMode = 1;
    text.textIndex = 1;
    layout_testing::LayoutSlotDescription lost = text;
    lost.textIndex = 5;
    d.groups = {{layout_testing::Slot(0), layout_testing::Slot(1), layout_testing::Slot(2), text, lost},
                {layout_testing::Slot(0)}};
    d.stringIds = {700, 701};
    table_ = NewLayout();
    ASSERT_EQ(Parse(table_, d), 1u);
    for (s32 i = 0; i < 5; ++i) {
      Rec(table_, i).typeRecord = SlotTable::TypeRecordFor(table_, SlotTable::RecordAt(table_, i));
      Rec(table_, i).entryIndex = i < 2 ? 1 : 0;
    }
  }
  void TearDown() override {
    for (u32 data : data_) guest::CallVirtual<void>(data, 0, 1u);
    layout_testing::LayoutTest::TearDown();
  }
  // Layout data of the mode with `readers` readers of its own (mode 1) or none.
  u32 NewLayoutData(u32 mode, u32 readers) {
    const u32 data = OperatorNew(sizeof(Layout2DData));
    Layout2DData::Construct(data, 0, mode);
    if (readers != 0) {
      Layout2DData* d = guest::View<Layout2DData>(data);
      d->animReaders = NewObjectArray(readers, sizeof(Ag2dReader), 4);
      for (u32 i = 0; i < readers; ++i) Ag2dReader::Init(d->animReaders + i * sizeof(Ag2dReader), 0, 0);
      d->animCount = readers;
    }
    data_.push_back(data);
    return data;
  }
  u32 Reader(u32 data, u32 i) { return guest::View<Layout2DData>(data)->animReaders + i * sizeof(Ag2dReader); }
  SlotTable& T() { return *guest::View<SlotTable>(table_); }

  u32 table_ = 0;
  std::vector<u32> data_;
};

TEST_F(SlotTableTest, AFreshTableHoldsItsDefaults) {
  const u32 table = OperatorNew(sizeof(SlotTable));
  SlotTable::Construct(table, 9);
  const SlotTable& t = *guest::View<SlotTable>(table);
  EXPECT_EQ(t.version, 1);
  EXPECT_EQ(t.heapIndex, 9u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(t.cellIds[i], 8000 + i);
  EXPECT_EQ(t.drawOffset[3], 1.0f);
  EXPECT_EQ(t.drawScale[0], 1.0f);
  EXPECT_EQ(t.altAlpha, 1.0f);
  EXPECT_EQ(t.ownCell.partSource[8], 8);
  EXPECT_EQ(SlotTable::GetSourceTable(table), table);
  SlotTable::DeletingDestructor(table, 1);
}

TEST_F(SlotTableTest, ReadersComeFromTypedLayoutDataByKindOrFromTheTablesOwn) {
  EXPECT_EQ(SlotTable::GetEntryForRecord(table_, 0), 0u);
  // Typed layout data: kind 5 its own readers, kind 6 the source table's (itself without one),
  // kind 9 none.
  const u32 typed = NewLayoutData(1, 2);
  T().layoutData = typed;
  EXPECT_EQ(SlotTable::GetEntry(table_, 0), Reader(typed, 1));
  EXPECT_EQ(SlotTable::GetEntry(table_, 1), Reader(typed, 1));
  EXPECT_EQ(SlotTable::GetEntry(table_, 2), 0u);
  EXPECT_EQ(SlotTable::GetSlotEntryIndex(table_, 0), 1);
  EXPECT_EQ(SlotTable::GetSlotEntryIndex(table_, 2), 0);
  const u32 source = NewLayout();
  const u32 other = NewLayoutData(1, 2);
  guest::View<SlotTable>(source)->layoutData = other;
  T().sourceTable = source;
  EXPECT_EQ(SlotTable::GetEntry(table_, 1), Reader(other, 1));
  // Untyped: the table's own readers, and no entry index without readerEntries.
  T().layoutData = NewLayoutData(0, 0);
  EXPECT_EQ(SlotTable::GetEntry(table_, 0), 0u);
  T().readers = NewObjectArray(2, sizeof(Ag2dReader), 4);
  for (u32 i = 0; i < 2; ++i) Ag2dReader::Init(T().readers + i * sizeof(Ag2dReader), 0, 0);
  T().readerCount = 2;
  EXPECT_EQ(SlotTable::GetEntry(table_, 0), T().readers + sizeof(Ag2dReader));
  EXPECT_EQ(SlotTable::GetSlotEntryIndex(table_, 0), 0);
  // A slot, group or binding past what the layout holds gives nothing and is logged.
  EXPECT_EQ(SlotTable::GetEntry(table_, 6), 0u);
  EXPECT_EQ(SlotTable::GetGroupEntry(table_, 2, 0), 0u);
  EXPECT_EQ(SlotTable::GetGroupEntry(table_, 1, 1), 0u);
  EXPECT_EQ(SlotTable::GetGroupEntry(table_, 0, 1), T().readers + sizeof(Ag2dReader));
  EXPECT_TRUE(Logged("no slot 6"));
}

TEST_F(SlotTableTest, ResettingReadersWaitsForTheBuiltList) {
  const u32 typed = NewLayoutData(1, 2);
  T().layoutData = typed;
  guest::View<Ag2dReader>(Reader(typed, 1))->time = 5.0f;
  SlotTable::ResetReaders(table_);
  EXPECT_EQ(guest::View<Ag2dReader>(Reader(typed, 1))->time, 5.0f);
  T().listBuilt = 1;
  SlotTable::ResetReaders(table_);
  EXPECT_EQ(guest::View<Ag2dReader>(Reader(typed, 1))->time, 0.0f);
}

TEST_F(SlotTableTest, TextsAndResets) {
  // AssignResource makes a slot that showed a number show the string.
  Rec(table_, 0).numberMode = 1;
  SlotTable::AssignResource(table_, 0, 42);
  EXPECT_EQ(Rec(table_, 0).stringId, 42u);
  EXPECT_EQ(Rec(table_, 0).numberMode, 0u);
  SlotTable::AssignResource2D(table_, 0, 1, 43);
  EXPECT_EQ(Rec(table_, 1).stringId, 43u);
  SlotTable::AssignResource(table_, 9, 44);
  SlotTable::AssignResource2D(table_, 1, 0, 44);
  EXPECT_TRUE(Logged("slot 9, which the layout does not hold"));

  Rec(table_, 0).hidden = 1;
  Rec(table_, 0).overrideIndex = 3;
  Rec(table_, 0).numberMode = 1;
  Rec(table_, 4).stringId = 99;
  Type(table_, 2).hidden = 1;
  Type(table_, 2).alphaScale = 0.5f;
  SlotTable::ResetSlotFields(table_);
  EXPECT_EQ(Rec(table_, 0).hidden, 0u);
  EXPECT_EQ(Rec(table_, 0).overrideIndex, -1);
  EXPECT_EQ(Rec(table_, 0).numberMode, 0u);
  EXPECT_LT(Rec(table_, 0).alphaOverride, 0.0f);
  EXPECT_EQ(Rec(table_, 0).stringId, 42u);  // textMode 0 keeps it
  EXPECT_EQ(Type(table_, 2).hidden, 0u);
  EXPECT_EQ(Type(table_, 2).alphaScale, 1.0f);
  EXPECT_EQ(Rec(table_, 3).stringId, 701u);
  // A text index past the ids gives no text and keeps the id, logged.
  EXPECT_EQ(Rec(table_, 4).text, 0u);
  EXPECT_EQ(Rec(table_, 4).stringId, 99u);
  EXPECT_TRUE(Logged("names text 5 of 2"));
}

TEST_F(SlotTableTest, SourceBindingsGiveTheirValueToTheBoundTextObject) {
  // A font set with two fonts; font 1 has a text object.
  const u32 set = Place(layout_testing::Bytes(16, 0), 1);
  const u32 fonts = Place(layout_testing::Bytes(2 * kFontSize, 0), 2);
  const u32 text = Place(layout_testing::Bytes(kTextObjectBoundValueOffset + 4, 0), 3);
  guest::Store32(set + kFontSetFontsOffset, fonts);
  guest::Store32(set + kFontSetCountOffset, 2);
  guest::Store32(fonts + kFontSize + kFontTextObjectOffset, text);
  EXPECT_EQ(SetSourceSlot(table_, set, 3, 1, 7), 7);
  EXPECT_EQ(T().sourceObjects[3], set);
  EXPECT_EQ(T().sourceEntries[3], 1);
  EXPECT_EQ(guest::Load32(text + kTextObjectBoundValueOffset), 7u);
  EXPECT_EQ(SetSourceSlot(table_, set, 2, 1, -4), -4);
  EXPECT_EQ(T().sourceValues[2], -4);
  EXPECT_EQ(guest::Load32(text + kTextObjectBoundValueOffset), 7u);
  // Font 2 does not exist; binding 8 does not either.
  EXPECT_EQ(SetSourceSlot(table_, set, 4, 2, 9), 9);
  EXPECT_EQ(SetSourceSlot(table_, set, 8, 1, 9), 9);
  EXPECT_EQ(guest::Load32(text + kTextObjectBoundValueOffset), 7u);
  EXPECT_TRUE(Logged("no source binding 8"));
}

}  // namespace
}  // namespace game
