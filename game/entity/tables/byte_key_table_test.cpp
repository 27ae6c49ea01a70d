#include "game/entity/tables/byte_key_table.h"

#include <gtest/gtest.h>

#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/entity/tables/table_block.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using namespace record_table_testing;

class ByteKeyTableTest : public testing_support::GameHeapTest {
 protected:
  void Load(const Bytes& block, u32 address = kBlockAddress) {
    LoadByteKeyRecords(Place(address, block), static_cast<u32>(block.size()));
  }
  static const ByteKeyRecord* Record(u32 key) { return guest::View<ByteKeyRecord>(FindByteKeyRecord(key)); }

  testing_support::LogCapture capture_;
};

TEST_F(ByteKeyTableTest, LookUpsFindTheFirstRecordOfAKey) {
  Load(ByteKeyBlock({{.key = 4, .alias = 40, .byte24 = 1, .byte27 = 2, .byte28 = 3, .word0 = 0x11223344},
                     {.key = 9, .alias = 90, .byte24 = 7, .content = 1},
                     {.key = 4, .alias = 41, .byte24 = 9}}));
  EXPECT_EQ(GetByteKeyRecordCount(), 3u);
  EXPECT_EQ(FindByteKeyRecord(4), ByteKeyRecords->records);
  EXPECT_EQ(Record(4)->word0, 0x11223344u) << "word 0 comes in little-endian";
  EXPECT_EQ(GetByteKeyRecordByte24(4), 1u);
  EXPECT_EQ(GetByteKeyRecordByte27(4), 2u);
  EXPECT_EQ(GetByteKeyRecordByte28(4), 3u);
  EXPECT_EQ(GetByteKeyRecordContentFlag(9), 1u);
  EXPECT_EQ(MapByteKeyAlias(90), 9u);
  EXPECT_EQ(MapByteKeyAlias(41), 4u);
  // A key or alias no record carries.
  EXPECT_EQ(FindByteKeyRecord(5), 0u);
  EXPECT_EQ(FindByteKeyRecord(0x104), 0u);
  EXPECT_EQ(GetByteKeyRecordByte24(5), 0u);
  EXPECT_EQ(GetByteKeyRecordByte27(5), 0u);
  EXPECT_EQ(GetByteKeyRecordByte28(5), 0u);
  EXPECT_EQ(GetByteKeyRecordContentFlag(5), 0u);
  EXPECT_EQ(MapByteKeyAlias(91), kUnknownByteKeyAlias);
}

TEST_F(ByteKeyTableTest, ContentRecordsWithoutTheirEntryLoseTheirUnlockBytes) {
  const std::vector<ByteKeySpec> records = {{.key = 10, .unlock = 1, .byte26 = 1, .content = 1},
                                            {.key = 12, .unlock = 1, .byte26 = 1, .content = 1},
                                            {.key = 13, .unlock = 1, .byte26 = 1, .content = 0}};
  // Without the content service nothing is cleared.
  Load(ByteKeyBlock(records));
  for (u32 key : {10u, 12u, 13u}) EXPECT_EQ(Record(key)->unlockByte, 1u) << key;

  struct Case {
    std::vector<ContentSpec> content;
    u8 key12;
  } cases[] = {{{}, 0}, {{{3, 12, 0}}, 0}, {{{3, 12, 1}}, 1}, {{{3, 12, 2}}, 1}, {{{1, 12, 2}, {5, 12, 2}}, 0}};
  for (const Case& c : cases) {
    InstallContentRecords(c.content);
    Load(ByteKeyBlock(records));
    EXPECT_EQ(Record(10)->unlockByte, 1u) << "key 10 keeps its unlock byte";
    EXPECT_EQ(Record(12)->unlockByte, c.key12) << c.content.size();
    EXPECT_EQ(Record(12)->byte26, c.key12) << c.content.size();
    EXPECT_EQ(Record(13)->unlockByte, 1u) << "not content-backed";
  }
}

TEST_F(ByteKeyTableTest, AReloadReplacesTheTableAndFreesTheFirst) {
  const u32 freeBefore = HeapFreeBytes(kRecordTableHeap);
  Load(ByteKeyBlock({{.key = 1}, {.key = 2}}));
  EXPECT_LT(HeapFreeBytes(kRecordTableHeap), freeBefore);
  Load(ByteKeyBlock({{.key = 3}}));
  EXPECT_EQ(GetByteKeyRecordCount(), 1u);
  EXPECT_EQ(FindByteKeyRecord(1), 0u);
  EXPECT_NE(FindByteKeyRecord(3), 0u);
  Load(ByteKeyBlock({}));
  EXPECT_EQ(GetByteKeyRecordCount(), 0u);
  EXPECT_EQ(ByteKeyRecords->records, 0u);
  EXPECT_EQ(HeapFreeBytes(kRecordTableHeap), freeBefore);
}

TEST_F(ByteKeyTableTest, BlocksShorterThanTheirCountAreRefused) {
  Load(ByteKeyBlock({{.key = 7, .byte24 = 5}}));
  const Bytes good = ByteKeyBlock({{.key = 8}, {.key = 9}});
  const struct {
    Bytes block;
    u32 size;
  } bad[] = {
      {good, static_cast<u32>(good.size()) - 1},
      {good, 11},
      {ByteKeyBlock({{.key = 8}}, 2), 0},
      {ByteKeyBlock({{.key = 8}}, 0x8000'0000), 0},
      {ByteKeyBlock({{.key = 8}}, 0x0800'0001), 0},
  };
  for (const auto& b : bad) {
    const u32 size = b.size != 0 ? b.size : static_cast<u32>(b.block.size());
    LoadByteKeyRecords(Place(kBlockAddress, b.block), size);
    EXPECT_EQ(GetByteKeyRecordCount(), 1u);
    EXPECT_EQ(GetByteKeyRecordByte24(7), 5u);
  }
  LoadByteKeyRecords(0, 100);
  EXPECT_EQ(GetByteKeyRecordByte24(7), 5u);
  EXPECT_FALSE(capture_.Messages("entity").empty());
}

}  // namespace
}  // namespace game
