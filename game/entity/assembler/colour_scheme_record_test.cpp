#include "game/entity/assembler/colour_scheme_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/assembler/assembler_records_test_support.h"
#include "game/entity/assembler/part_codes.h"
#include "game/entity/assembler/part_parameters.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_image.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using testing_support::ByteImage;
using testing_support::TestGridTable;

class ColourSchemeRecordTest : public testing_support::AssemblerRecordsTest {
 protected:
  static ColourSchemeRecord& R(u32 record) { return *guest::View<ColourSchemeRecord>(record); }
  static u32 Word(u32 record, u32 offset) { return guest::Load32(record + offset); }
  testing_support::LogCapture log_;
};

// The empty record as stored.
std::vector<u8> EmptyRecordImage() {
  ByteImage img;
  img.U16BE(0xFFFF).U8(0).U8(0).U8(0).U8(0xFF).U8(0xFF).Fill(5);  // key, kind, 3, 4, 5, 6, 7..11
  img.U16BE(0).Fill(4).U8(0).U8(1);                                 // 12, 14..17, 18, load mark
  img.Fill(4, 0xFF);                                                // sliders
  for (int i = 0; i < 9; ++i) img.U32BE(0xFF000000);                // colour words 24..56
  img.Fill(12).U16BE(0xFFFF).Fill(26);                              // item head: its key at 72
  return img.Take();
}

TEST_F(ColourSchemeRecordTest, AnEmptyRecordHasItsKeysLoadMarkSlidersAndAlphaBytesSet) {
  const std::vector<u8> empty = EmptyRecordImage();
  ASSERT_EQ(empty.size(), kPartRecordSize);
  FillRoom(0xAA);
  InitColourSchemeRecord(PartRecord(0));
  EXPECT_EQ(Bytes(PartRecord(0), kPartRecordSize), empty);
  FillRoom(0xAA);
  ResetColourSchemeRecord(PartRecord(0), 7);
  EXPECT_EQ(Bytes(PartRecord(0), kPartRecordSize), empty);
  FillRoom(0xAA);
  EXPECT_EQ(InitColourSchemeRecordAndReturn(PartRecord(1)), PartRecord(1));
  EXPECT_EQ(Bytes(PartRecord(1), kPartRecordSize), empty);
  EXPECT_EQ(guest::Load8(PartRecord(1) + kPartRecordSize), 0xAAu);  // nothing after it
  // Pattern keys stay 0, not 0xFFFF; the record holds no part.
  EXPECT_EQ(R(PartRecord(1)).itemHead.patternKeys[3], 0u);
  EXPECT_EQ(ColourSchemeRecord::HasKind(PartRecord(1)), 0u);
  ColourSchemeRecord::SetColumn(PartRecord(1), 4);
  EXPECT_EQ(ColourSchemeRecord::HasKind(PartRecord(1)), 1u);
}

TEST_F(ColourSchemeRecordTest, PlainSettersWriteTheirFieldsAndNothingElse) {
  const u32 r = PartRecord(0);
  InitColourSchemeRecord(r);
  std::vector<u8> expected = Bytes(r, kPartRecordSize);
  ColourSchemeRecord::SetByte3(r, 0x103);
  ColourSchemeRecord::SetSubKind(r, 8);
  ColourSchemeRecord::SetByte9(r, 9);
  ColourSchemeRecord::SetWord12(r, 0x11212);
  ColourSchemeRecord::SetWord14(r, 0x1414);
  ColourSchemeRecord::SetVariant(r, 6);
  ColourSchemeRecord::SetColumn(r, 0x105);
  SetByteArray20Entry(r, 2, 0x20);
  expected[3] = 0x03;
  expected[8] = 8;
  expected[9] = 9;
  expected[12] = 0x12;
  expected[13] = 0x12;
  expected[14] = 0x14;
  expected[15] = 0x14;
  expected[16] = 6;
  expected[2] = 5;
  expected[22] = 0x20;
  EXPECT_EQ(Bytes(r, kPartRecordSize), expected);
}

TEST_F(ColourSchemeRecordTest, ClampedSettersStoreTheLowBitsOfTheBoundTheyReach) {
  const u32 r = PartRecord(0);
  // Our bounds: bytes 5 and 6 within 0..200, 17 and 18 within 0..100, the u16 at 10 within 0..1000.
  InitColourSchemeRecord(r);
  ColourSchemeRecord::SetClampedByte5(r, 300);
  ColourSchemeRecord::SetByte17(r, 300);
  ColourSchemeRecord::SetWord10(r, 3000);
  EXPECT_EQ(R(r).byte5, 200u);
  EXPECT_EQ(R(r).byte17, 100u);
  EXPECT_EQ(R(r).word10, 1000u);

  // Bounds that do not fit the fields show that the clamped value is cut to the field's width.
  (*PartParameterTable)[kPartParameterByteBounds] = PartParameter{-3, 300, 0.0f, 1.0f};
  (*PartParameterTable)[kPartParameterFlagBounds] = PartParameter{10, 20, 0.0f, 1.0f};
  (*PartParameterTable)[kPartParameterWordBounds] = PartParameter{-2, 70000, 0.0f, 1.0f};
  struct Case {
    void (*set)(u32, s32);
    u32 offset, width;
    s32 value;
    u32 expected;
  } cases[] = {
      {ColourSchemeRecord::SetClampedByte5, 5, 1, 1000, 300 & 0xFF},  {ColourSchemeRecord::SetClampedByte5, 5, 1, -9, 0xFD},
      {ColourSchemeRecord::SetClampedByte5, 5, 1, 77, 77},            {ColourSchemeRecord::SetByte6, 6, 1, 1000, 300 & 0xFF},
      {ColourSchemeRecord::SetByte6, 6, 1, -100, 0xFD},               {ColourSchemeRecord::SetByte17, 17, 1, 5, 10},
      {ColourSchemeRecord::SetByte17, 17, 1, 25, 20},                 {ColourSchemeRecord::SetClampedByte18, 18, 1, 15, 15},
      {ColourSchemeRecord::SetClampedByte18, 18, 1, -1, 10},          {ColourSchemeRecord::SetWord10, 10, 2, 80000, 70000 & 0xFFFF},
      {ColourSchemeRecord::SetWord10, 10, 2, -5, 0xFFFE},
  };
  for (const Case& c : cases) {
    InitColourSchemeRecord(r);
    c.set(r, c.value);
    const u32 got = c.width == 1 ? guest::Load8(r + c.offset) : guest::Load16(r + c.offset);
    EXPECT_EQ(got, c.expected) << c.offset << " " << c.value;
  }
}

TEST_F(ColourSchemeRecordTest, IndexedSettersWriteInsideTheRecordOrNotAtAll) {
  const u32 r = PartRecord(0);
  const u32 colour = Room(1000);
  Put(colour, {0x11, 0x22, 0x33, 0x44});
  struct Case {
    const char* what;
    void (*set)(u32 record, u32 colour);
    s32 offset;  // -1: refused
  } cases[] = {
      {"zone 1", [](u32 rec, u32 c) { ColourSchemeRecord::SetZoneColour(rec, 1, c); }, 28},
      {"zone 4", [](u32 rec, u32 c) { ColourSchemeRecord::SetZoneColour(rec, 4, c); }, -1},
      {"colour word 0", [](u32 rec, u32 c) { ColourSchemeRecord::SetColourWord(rec, 0, c); }, 40},
      {"colour word 3", [](u32 rec, u32 c) { ColourSchemeRecord::SetColourWord(rec, 3, c); }, 52},
      {"colour word 9", [](u32 rec, u32 c) { ColourSchemeRecord::SetColourWord(rec, 9, c); }, -1},
      {"source 1 + 2", [](u32 rec, u32 c) { ColourSchemeRecord::SetWordFromSource(rec, 1, 2, c); }, 56},
      {"source 2 + 2", [](u32 rec, u32 c) { ColourSchemeRecord::SetWordFromSource(rec, 2, 2, c); }, -1},
      {"source wrapping", [](u32 rec, u32 c) { ColourSchemeRecord::SetWordFromSource(rec, 0xFFFFFFFF, 1, c); }, -1},
      {"slider 4", [](u32 rec, u32) { SetByteArray20Entry(rec, 4, 1); }, -1},
      {"layer 4", [](u32 rec, u32) { ColourSchemeRecord::SetLayerPattern(rec, 4, -1, 0); }, -1},
  };
  for (const Case& c : cases) {
    InitColourSchemeRecord(r);
    std::vector<u8> expected = Bytes(r, kPartRecordSize);
    const size_t logged = log_.Messages("entity").size();
    c.set(r, colour);
    if (c.offset >= 0) {
      for (u32 i = 0; i < 4; ++i) expected[c.offset + i] = static_cast<u8>(0x11 * (i + 1));
    }
    EXPECT_EQ(Bytes(r, kPartRecordSize), expected) << c.what;
    EXPECT_EQ(log_.Messages("entity").size(), logged + (c.offset < 0 ? 1 : 0)) << c.what;
  }
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(ColourSchemeRecordTest, GridEntryBytesFillTheRecordsColoursBoundsAndFlags) {
  const u32 entries = PlantPartCell(0, 3, {7, 9});
  const u32 entry = entries + kGridItemParamsSize;  // key 9's
  PutEntryBytes(entry, 2, {11, 12, 13, 14});
  PutEntryBytes(entry, 7, {0x55, 0x66});
  PutEntryBytes(entry, 13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 250, 0x30, 0x31, 0x32, 0x33});
  const u32 r = PartRecord(0);
  InitColourSchemeRecord(r);
  R(r).key = 9;
  std::vector<u8> expected = Bytes(r, kPartRecordSize);
  ColourSchemeRecord::FillFromGridEntry(r, 0);
  ByteImage colours;
  colours.U32BE(0x04010203).U32BE(0x08050607).U32BE(0x0C090A0B).U32BE(0x100D0E0F).U32BE(0x33303132);
  std::copy(colours.bytes().begin(), colours.bytes().end(), expected.begin() + 24);
  expected[6] = 200;  // 250 within the bounds of parameter 4
  for (u32 i = 0; i < 4; ++i) expected[60 + i] = static_cast<u8>(11 + i);
  expected[94] = 0x55;
  expected[96] = 0x66;
  EXPECT_EQ(Bytes(r, kPartRecordSize), expected);

  // A key the cell does not hold takes its first entry; a cell without entries fills nothing.
  PutEntryBytes(entries, 2, {21, 22, 23, 24});
  R(r).key = 99;
  ColourSchemeRecord::FillFromGridEntry(r, TestGridTable());
  EXPECT_EQ(R(r).itemHead.zoneBounds[0], 21u);
  PlantPartCell(0, 5, {9});
  testing_support::PlantedGridTable->paramLists[5].recordCount = 0;
  InitColourSchemeRecord(r);
  R(r).key = 9;
  expected = Bytes(r, kPartRecordSize);
  ColourSchemeRecord::FillFromGridEntry(r, 0);
  EXPECT_EQ(Bytes(r, kPartRecordSize), expected);
  // Without the assembler's table nothing is filled either.
  SetNotReady();
  GridTable::SelectCell(TestGridTable(), 0, 3, kGridListEveryItem, 0);
  ColourSchemeRecord::FillFromGridEntry(r, 0);
  EXPECT_EQ(Bytes(r, kPartRecordSize), expected);
}

TEST_F(ColourSchemeRecordTest, LayerPatternsComeFromRowOneAndAnUnknownKeyChangesNothing) {
  const u32 entries = PlantPartCell(1, 4, {40, 41});
  PutEntryBytes(entries + kGridItemParamsSize, 2, {0x07});
  PutEntryBytes(entries + kGridItemParamsSize, 13, {0xA1, 0xA2, 0xA3, 0xA4});
  const u32 r = PartRecord(0);
  InitColourSchemeRecord(r);
  ColourSchemeRecord::SetLayerPattern(r, 2, 41, 0);
  EXPECT_EQ(R(r).layerColours[2], 0xA4A1A2A3u);
  EXPECT_EQ(R(r).itemHead.patternKeys[2], 41u);
  EXPECT_EQ(R(r).itemHead.patternCategories[2], 7u);

  // -1 clears the pattern and keeps the colour.
  ColourSchemeRecord::SetLayerPattern(r, 2, -1, 0);
  EXPECT_EQ(R(r).layerColours[2], 0xA4A1A2A3u);
  EXPECT_EQ(R(r).itemHead.patternKeys[2], 0xFFFFu);
  EXPECT_EQ(R(r).itemHead.patternCategories[2], 0xFFu);

  // Keys the column does not hold, and any key without a table, change nothing.
  ColourSchemeRecord::SetLayerPattern(r, 1, 41, TestGridTable());
  const std::vector<u8> before = Bytes(r, kPartRecordSize);
  const size_t logged = log_.Messages("entity").size();
  for (s32 key : {99, 0xFFFF, 0x10029, -2}) ColourSchemeRecord::SetLayerPattern(r, 0, key, 0);
  SetNotReady();
  ColourSchemeRecord::SetLayerPattern(r, 0, 40, 0);
  EXPECT_EQ(Bytes(r, kPartRecordSize), before);
  EXPECT_EQ(log_.Messages("entity").size(), logged + 5);
  // A table given by the caller is used without the assembler; -1 needs no table.
  ColourSchemeRecord::SetLayerPattern(r, 0, 40, TestGridTable());
  EXPECT_EQ(R(r).itemHead.patternKeys[0], 40u);
  ColourSchemeRecord::SetLayerPattern(r, 0, -1, 0);
  EXPECT_EQ(R(r).itemHead.patternKeys[0], 0xFFFFu);
}

TEST_F(ColourSchemeRecordTest, MadeRecordsTakeTheItemHeadThenTheGridEntry) {
  const u32 entries = PlantPartCell(0, 2, {5, 6});
  PutItemHeadPattern(0, 2, 1, 100);
  PutEntryBytes(entries + kGridItemParamsSize, 2, {1, 2, 3, 4});
  const u32 r = PartRecord(0);
  FillRoom(0xAA);
  MakeEntryRecord(0x1234, r, 2, 0x10006, 3, 4, 5);
  EXPECT_EQ(R(r).key, 6u);
  EXPECT_EQ(R(r).kind, 2u);
  EXPECT_EQ(R(r).variantRow, 3u);
  EXPECT_EQ(R(r).subKind, 4u);
  EXPECT_EQ(R(r).byte3, 5u);
  EXPECT_EQ(R(r).loadMark, 1u);
  EXPECT_EQ(R(r).sliders[3], 0xFFu);
  // Item head bytes 0..39 of the item, the zone bounds and flags then from the grid entry.
  std::vector<u8> head = Bytes(r + 60, kPartItemHeadSize);
  EXPECT_EQ(head[0], 1u);
  EXPECT_EQ(head[3], 4u);
  EXPECT_EQ(head[4], 104u);
  EXPECT_EQ(guest::Load16(r + 72), 6u);  // the item's own key
  EXPECT_EQ(head[33], 133u);
  EXPECT_EQ(head[34], 0u);  // byte 94 from entry byte 7
  EXPECT_EQ(head[36], 0u);  // byte 96 from entry byte 8
  EXPECT_EQ(R(r).zoneColours[0], 0u);

  // An explicit head is copied as it stands, without the grid entry.
  const u32 head40 = Room(2000);
  for (u32 i = 0; i < kPartItemHeadSize; ++i) guest::Store8(head40 + i, static_cast<u8>(200 + i));
  InitColourSchemeRecord(r);
  ColourSchemeRecord::SetKeyAndItemHead(r, 6, head40);
  EXPECT_EQ(Bytes(r + 60, kPartItemHeadSize), Bytes(head40, kPartItemHeadSize));
  EXPECT_EQ(R(r).zoneColours[0], 0xFF000000u);
  ColourSchemeRecord::Nothing();
}

TEST_F(ColourSchemeRecordTest, LowBlockTestsReadThePartCodeOfKindAndItemKind) {
  // The low block ends at 31,000,000.
  (*PartCodeTable)[4 * 3 + 2] = 30999999;
  (*PartCodeTable)[4 * 3 + 3] = 31000000;
  struct Case {
    u32 kind, variant, low;
  } cases[] = {{3, 0, 1}, {3, 1, 0}, {0, 0, 0}, {3, 2, 0}, {200, 0, 0}};
  for (const Case& c : cases) {
    MakePart(PartRecord(0), c.kind, c.variant);
    EXPECT_EQ(IsLowBlockEntry(PartRecord(0)), c.low) << c.kind << " " << c.variant;
    EXPECT_EQ(CountLowCodeRecords(PartRecord(0)), c.kind != 0 ? c.low : 0u) << c.kind;
  }
  // CountLowCodeRecords reads the first record only.
  InitColourSchemeRecord(PartRecord(0));
  MakePart(PartRecord(1), 3, 0);
  EXPECT_EQ(CountLowCodeRecords(PartRecord(0)), 0u);
}

TEST_F(ColourSchemeRecordTest, PairsCountTheirLowBlockRecordsAndOrderOnIndexOne) {
  enum Part { kEmpty, kLow, kHigh };
  const auto make = [this](u32 record, Part p) {
    if (p == kEmpty) {
      InitColourSchemeRecord(record);
    } else {
      MakePart(record, p == kLow ? 2 : 5, p == kLow ? 0 : 1);
      R(record).subKind = static_cast<u8>(record);  // tells the records apart
    }
  };
  struct Count {
    Part first, second;
    s32 count, balance;
  } counts[] = {{kEmpty, kLow, 0, 0}, {kLow, kLow, 2, -1}, {kHigh, kLow, 1, 0}, {kLow, kEmpty, 1, 0}, {kHigh, kHigh, 0, 1}};
  for (const Count& c : counts) {
    make(PartRecord(0), c.first);
    make(PartRecord(1), c.second);
    EXPECT_EQ(CountLowBlockEntriesOfPair(PartRecord(0)), c.count) << c.first << c.second;
    EXPECT_EQ(EntryPairBalance(PartRecord(0)), c.balance) << c.first << c.second;
  }

  struct Order {
    Part first, second;
    u32 index;
    // What records 0 and 1 hold after: 'e' empty, '0' the former record 0, '1' the former record 1.
    char after0, after1;
  } orders[] = {
      {kLow, kHigh, 1, 'e', '1'}, {kHigh, kLow, 1, '1', '0'}, {kLow, kLow, 1, '1', '1'},
      {kHigh, kHigh, 1, '0', '1'}, {kLow, kHigh, 0, '0', '1'}, {kLow, kHigh, 2, '0', '1'},
  };
  for (const Order& o : orders) {
    make(PartRecord(0), o.first);
    make(PartRecord(1), o.second);
    const std::vector<u8> former[2] = {Bytes(PartRecord(0), kPartRecordSize), Bytes(PartRecord(1), kPartRecordSize)};
    InitColourSchemeRecord(PartRecord(5));
    const std::vector<u8> empty = Bytes(PartRecord(5), kPartRecordSize);
    const size_t logged = log_.Messages("entity").size();
    OrderEntryPair(PartRecord(0), o.index);
    const auto expected = [&](char which) { return which == 'e' ? empty : former[which - '0']; };
    EXPECT_EQ(Bytes(PartRecord(0), kPartRecordSize), expected(o.after0)) << o.first << o.second << o.index;
    EXPECT_EQ(Bytes(PartRecord(1), kPartRecordSize), expected(o.after1)) << o.first << o.second << o.index;
    EXPECT_EQ(log_.Messages("entity").size(), logged + (o.index > 1 ? 1 : 0));
  }
}

}  // namespace
}  // namespace game
