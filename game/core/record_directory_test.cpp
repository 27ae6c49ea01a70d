#include "game/core/record_directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"
#include "testing/record_block_builder.h"

namespace game {
namespace {

using testing_support::Bytes;
using testing_support::DirectoryRecordSpec;
using testing_support::PackBuilder;
using testing_support::RecordBlock;

using heap_testing::NotAllocated;

void PutLE32(Bytes& bytes, size_t at, u32 v) {
  for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<u8>(v >> (8 * b));
}

class RecordDirectoryTest : public testing_support::GameHeaps48Test {
 protected:
  void SetUp() override {
    GameHeaps48Test::SetUp();
    directory_ = OperatorNew(sizeof(RecordDirectory));
    InitRecordDirectory(directory_);
    *RecordDirectoryPtr = directory_;
    for (u32 h : {0u, 5u, 47u}) free_[h] = NotAllocated(h);
  }
  void TearDown() override {
    ReleaseRecordDirectory(directory_);
    for (u32 h : {0u, 5u, 47u}) EXPECT_EQ(NotAllocated(h), free_[h]) << "heap " << h;
    FreeHeapBlock(directory_, kHeapBlockObject);
    *RecordDirectoryPtr = 0;
    GameHeaps48Test::TearDown();
  }

  // Loads `data` (placed in heap 0 and owned by the load) with blocks in heap 5.
  void Load(const Bytes& data, u32 heap = 5) {
    const u32 block = AllocateHeapBlock(static_cast<u32>(data.size()), 0);
    ASSERT_NE(block, 0u);
    guest::WriteBytes(block, data.data(), data.size());
    LoadRecordDirectory(directory_, block, static_cast<u32>(data.size()), 1, heap);
  }
  void LoadBlocks(const std::vector<Bytes>& blocks) {
    PackBuilder pack;
    for (size_t i = 0; i < blocks.size(); ++i) pack.Add(static_cast<u32>(i), blocks[i]);
    Load(pack.Build());
  }

  const RecordDirectory& Dir() const { return *guest::View<RecordDirectory>(directory_); }
  const RecordDirectoryEntry& Entry(u32 i) const {
    return *guest::View<RecordDirectoryEntry>(Dir().entries + i * sizeof(RecordDirectoryEntry));
  }
  // Record `i` of block `block`.
  u32 RecordOf(u32 block, u32 i) const { return Entry(block).records + i * kDirectoryRecordSize; }
  std::vector<u32> Recent() const {
    std::vector<u32> recent;
    for (u32 i = 0; i < kRecentRecordCount && Dir().recent[i] != 0; ++i) recent.push_back(Dir().recent[i]);
    return recent;
  }

  u32 directory_ = 0;
  std::map<u32, u32> free_;
};

TEST_F(RecordDirectoryTest, BlocksAreConvertedInPlaceAndTheirRecordsKnowTheirBlock) {
  const std::vector<DirectoryRecordSpec> first = {{3, 1, 2, {{0x0102, 4}, {0x0304, -6}}, 0x1122, 0x3344, 0x5566},
                                                  {9, 0, 0, {{7, 1}}}};
  LoadBlocks({RecordBlock({{1, 0, 0, {}}}), RecordBlock(first)});
  ASSERT_EQ(Dir().entryCount, 2u);
  EXPECT_EQ(GetHeapIndexOfBlock(Dir().entries), 5);
  const RecordDirectoryEntry& e = Entry(1);
  EXPECT_EQ(GetHeapIndexOfBlock(e.block), 5);
  EXPECT_EQ(e.header, e.block);
  EXPECT_EQ(e.records, e.block + 8);
  EXPECT_EQ(e.items, e.block + 8 + 2 * 16);
  EXPECT_EQ(guest::Load32(e.header), 16u);
  EXPECT_EQ(guest::Load32(e.header + 4), 2u);
  const DirectoryRecord& r = *guest::View<DirectoryRecord>(RecordOf(1, 0));
  EXPECT_EQ(r.key, 3);
  EXPECT_EQ(r.selector1, 1);
  EXPECT_EQ(r.selector2, 2);
  EXPECT_EQ(r.field4, 0x1122);
  EXPECT_EQ(r.field6, 0x3344);
  EXPECT_EQ(r.firstItem, 0);
  EXPECT_EQ(r.itemCount, 2);
  EXPECT_EQ(r.field11, 0x5A);
  EXPECT_EQ(r.entryIndex, 1);
  EXPECT_EQ(r.field14, 0x5566);
  EXPECT_EQ(guest::View<DirectoryRecord>(RecordOf(1, 1))->firstItem, 2);
  EXPECT_EQ(guest::View<DirectoryRecord>(RecordOf(0, 0))->entryIndex, 0);
  const DirectoryRecordItem* items = guest::View<DirectoryRecordItem>(e.items);
  EXPECT_EQ(items[0].code, 0x0102);
  EXPECT_EQ(items[0].frame, 4);
  EXPECT_EQ(items[1].code, 0x0304);
  EXPECT_EQ(items[1].frame, -6);
  EXPECT_EQ(items[2].code, 7);
  EXPECT_EQ(NotAllocated(0), free_[0]) << "the owned data was freed";
  EXPECT_EQ(GetThreadHeapIndex(), 0u);
}

TEST_F(RecordDirectoryTest, DataWithoutTheTagIsOneBlockOfIndex0) {
  Load(RecordBlock({{4, 0, 0, {{1, 1}}}, {5, 0, 0, {}}}));
  ASSERT_EQ(Dir().entryCount, 1u);
  const u32 record = LookupRecordCached(5, 0, 0);
  ASSERT_EQ(record, RecordOf(0, 1));
  EXPECT_EQ(guest::View<DirectoryRecord>(record)->entryIndex, 0);
}

TEST_F(RecordDirectoryTest, AnExactMatchInALaterBlockBeatsAKeyOnlyMatchInAnEarlierOne) {
  LoadBlocks({RecordBlock({{2}, {7, 1, 1}, {7, 1, 2}, {8}}), RecordBlock({{7, 2, 2}, {9}}), RecordBlock({{7, 5, 5}})});
  EXPECT_EQ(LookupRecordCached(7, 2, 2), RecordOf(1, 0));
  EXPECT_EQ(LookupRecordCached(7, 1, 2), RecordOf(0, 2));
  EXPECT_EQ(LookupRecordCached(7, 5, 5), RecordOf(2, 0));
}

TEST_F(RecordDirectoryTest, WithoutAnExactMatchTheLastRecordOfTheLastBlockHoldingTheKeyAnswersAndIsRememberedOnce) {
  LoadBlocks({RecordBlock({{7, 1, 1}, {7, 1, 2}}), RecordBlock({{6}, {7, 3, 1}, {7, 3, 2}, {7, 3, 3}, {8}}),
              RecordBlock({{9}})});
  const u32 expected = RecordOf(1, 3);
  EXPECT_EQ(LookupRecordCached(7, 9, 9), expected);
  EXPECT_EQ(Recent(), std::vector<u32>{expected});
  EXPECT_EQ(LookupRecordCached(7, 9, 9), expected) << "misses the recent list (its selectors differ)";
  EXPECT_EQ(Recent(), std::vector<u32>{expected}) << "no duplicate";
  EXPECT_EQ(LookupRecordCached(10, 0, 0), 0u);
  EXPECT_EQ(Recent(), std::vector<u32>{expected}) << "a key no block holds enters nothing";
  // The block's binary search may land anywhere in a run: a long run is walked from its start.
  std::vector<DirectoryRecordSpec> run;
  for (u8 s = 0; s < 40; ++s) run.push_back({11, s, 0});
  ReloadRecordDirectory(0, 0, 0);
  EXPECT_EQ(Dir().entryCount, 0u);
  LoadBlocks({RecordBlock(run)});
  for (u8 s = 0; s < 40; ++s) EXPECT_EQ(LookupRecordCached(11, s, 0), RecordOf(0, s)) << int{s};
}

TEST_F(RecordDirectoryTest, TheRecentListKeepsTheSixteenNewestNewestFirst) {
  std::vector<DirectoryRecordSpec> records;
  for (u16 key = 1; key <= 17; ++key) records.push_back({key});
  LoadBlocks({RecordBlock(records)});
  for (u16 key = 1; key <= 17; ++key) ASSERT_EQ(LookupRecordCached(key, 0, 0), RecordOf(0, key - 1));
  std::vector<u32> expected;
  for (u32 key = 17; key >= 2; --key) expected.push_back(RecordOf(0, key - 1));
  EXPECT_EQ(Recent(), expected);
  // A hit in the list does not reorder it; the first record, no longer listed, comes back first.
  EXPECT_EQ(LookupRecordCached(5, 0, 0), RecordOf(0, 4));
  EXPECT_EQ(Recent(), expected);
  EXPECT_EQ(FindRecentRecord(directory_, 1, 0, 0), 0u);
  EXPECT_EQ(LookupRecordCached(1, 0, 0), RecordOf(0, 0));
  EXPECT_EQ(Recent().front(), RecordOf(0, 0));
  EXPECT_EQ(Recent().back(), RecordOf(0, 2));

  ReloadRecordDirectory(0, 0, 0);
  EXPECT_TRUE(Recent().empty()) << "a reload empties the recent list";
}

TEST_F(RecordDirectoryTest, WithoutADirectoryLookUpsFindNothingAndReloadsDoNothing) {
  LoadBlocks({RecordBlock({{1}})});
  *RecordDirectoryPtr = 0;
  EXPECT_EQ(LookupRecordCached(1, 0, 0), 0u);
  ReloadRecordDirectory(0, 0, 0);
  FireRecordItemsAtFrame(RecordOf(0, 0), 0, 0);
  *RecordDirectoryPtr = directory_;
  EXPECT_EQ(Dir().entryCount, 1u);
}

// ---- Timed items ----

class RecordItemsTest : public RecordDirectoryTest {
 protected:
  // The records passed to the game audio, as its debug log shows them.
  std::vector<std::string> Fired(u32 record, s32 frame) {
    testing_support::LogCapture log;
    FireRecordItemsAtFrame(record, frame, 0x1234);
    std::vector<std::string> fired;
    for (const std::string& m : log.Messages("audio")) {
      const size_t at = m.find("(record ");
      EXPECT_NE(m.find("for target 00001234"), std::string::npos) << m;
      if (at != std::string::npos) fired.push_back(m.substr(at + 8, m.find(')', at) - at - 8));
    }
    return fired;
  }
  testing_support::ScopedLogLevel audioDebug_{"audio", spdlog::level::debug};
};

TEST_F(RecordItemsTest, ItemsFireAtTheirFrameInOrderWithShortAndLongCodeRecords) {
  LoadBlocks({RecordBlock({{1, 0, 0, {{0x10, -3}}}}),
              RecordBlock({{2, 0, 0, {{0x21, 0}, {0x0112, 5}, {0x8012, 5}, {0x00FF, 5}, {0x0100, 9}}}, {3}})});
  const u32 record = LookupRecordCached(2, 0, 0);
  ASSERT_NE(record, 0u);
  EXPECT_TRUE(Fired(record, 3).empty()) << "between two items' frames";
  EXPECT_EQ(Fired(record, 0), (std::vector<std::string>{"00 21"}));
  EXPECT_EQ(Fired(record, 5), (std::vector<std::string>{"00 12 01 00", "00 12", "00 FF"}))
      << "0x112 above 255: four bytes; 0x8012 is negative and 0xFF at most 255: two";
  EXPECT_EQ(Fired(record, 9), (std::vector<std::string>{"00 00 01 00"}));
  EXPECT_TRUE(Fired(record, 10).empty());
  EXPECT_TRUE(Fired(record, -1).empty());
  EXPECT_TRUE(Fired(LookupRecordCached(3, 0, 0), 0).empty()) << "a record without items";
  EXPECT_EQ(Fired(LookupRecordCached(1, 0, 0), -3), (std::vector<std::string>{"00 10"}))
      << "the items of the record's own block";
  EXPECT_TRUE(Fired(0, 0).empty());
}

// ---- Malformed blocks ----

struct MalformedBlock {
  const char* name;
  Bytes block;
};

std::vector<MalformedBlock> MalformedBlocks() {
  const std::vector<DirectoryRecordSpec> records = {{1, 0, 0, {{1, 1}, {2, 2}}}, {2, 0, 0, {{3, 3}}}};
  const Bytes good = RecordBlock(records);
  std::vector<MalformedBlock> blocks;
  for (u32 size : {0u, 12u, 15u, 17u, 20u, 64u, 65u, 0xFFFFFFFFu}) {
    Bytes b = good;
    PutLE32(b, testing_support::kBlockRecordSizeOffset, size);
    blocks.push_back({"a record size other than 16", b});
  }
  for (u32 count : {3u, 1000u, 0x10000000u, 0xFFFFFFFFu}) {
    Bytes b = good;
    PutLE32(b, testing_support::kBlockRecordCountOffset, count);
    blocks.push_back({"a count past the block", b});
  }
  {
    Bytes b = good;
    b.resize(b.size() - 1);
    blocks.push_back({"items past the block", b});
  }
  {
    Bytes b = good;
    b[testing_support::kBlockFirstRecord + 16 + testing_support::kRecordItemCountOffset] = 200;
    blocks.push_back({"item counts past the block", b});
  }
  {
    Bytes b = good;
    b[testing_support::kBlockFirstRecord + 16 + testing_support::kRecordFirstItemOffset] = 3;
    blocks.push_back({"an item run past the items", b});
  }
  {
    Bytes b = good;
    b[testing_support::kBlockFirstRecord + testing_support::kRecordFirstItemOffset + 1] = 0xFF;
    blocks.push_back({"an item run starting far past the items", b});
  }
  blocks.push_back({"no room for the header", Bytes{16, 0, 0, 0, 1}});
  return blocks;
}

TEST_F(RecordDirectoryTest, MalformedBlocksAreSkippedWithALogLineAndTheOthersStay) {
  const Bytes before = RecordBlock({{5, 0, 0, {{9, 9}}}});
  const Bytes after = RecordBlock({{6}});
  for (const MalformedBlock& m : MalformedBlocks()) {
    SCOPED_TRACE(m.name);
    testing_support::LogCapture log;
    LoadBlocks({before, m.block, after});
    ASSERT_EQ(Dir().entryCount, 3u);
    EXPECT_EQ(Entry(1).block, 0u);
    EXPECT_EQ(Entry(1).records, 0u);
    EXPECT_EQ(Entry(1).items, 0u);
    EXPECT_FALSE(log.Messages("core").empty());
    EXPECT_EQ(LookupRecordCached(5, 0, 0), RecordOf(0, 0));
    EXPECT_EQ(LookupRecordCached(6, 0, 0), RecordOf(2, 0));
    EXPECT_EQ(LookupRecordCached(1, 0, 0), 0u);
    EXPECT_EQ(LookupRecordCached(2, 0, 0), 0u);
    ClearRecordDirectory(directory_);
    EXPECT_EQ(NotAllocated(5), free_[5]) << "the skipped block went back";
    for (u32 h : {0u, 5u, 47u}) EXPECT_EQ(heap_testing::CheckHeap(h), "") << h;
  }
}

TEST_F(RecordDirectoryTest, DataThatCannotBeLoadedLeavesNothingOrZeroedEntries) {
  struct Case {
    const char* name;
    Bytes data;
    u32 heap;
    u32 entries;
  };
  Bytes refused = PackBuilder().Add(0, RecordBlock({{1}})).Add(1, RecordBlock({{2}})).Build();
  PutLE32(refused, 4, 40);  // forty blocks announced
  std::vector<DirectoryRecordSpec> many(5000);
  for (u32 i = 0; i < many.size(); ++i) many[i].key = static_cast<u16>(i);
  const std::vector<Case> cases = {
      {"a refused pack", refused, 5, 0},
      {"an empty block", PackBuilder().Add(0, Bytes{}).Add(1, RecordBlock({{2}})).Build(), 5, 2},
      {"a block without room", PackBuilder().Add(0, RecordBlock(many)).Add(1, RecordBlock({{2}})).Build(), 5, 2},
      {"a block that does not decode", PackBuilder().Add(0, Bytes{'Z', 'L', 'I', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 1, 2})
                                           .Add(1, RecordBlock({{2}}))
                                           .Build(), 5, 2},
      {"the tag alone", Bytes{'P', 'A', 'C', 'H'}, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    Load(c.data, c.heap);
    EXPECT_EQ(Dir().entryCount, c.entries);
    if (c.entries == 2) {
      EXPECT_EQ(Entry(0).block, 0u);
      EXPECT_EQ(LookupRecordCached(2, 0, 0), RecordOf(1, 0));
    }
    EXPECT_FALSE(log.Messages("core").empty() && log.Messages("system").empty());
    ClearRecordDirectory(directory_);
    EXPECT_EQ(NotAllocated(5), free_[5]);
    EXPECT_EQ(NotAllocated(0), free_[0]);
  }
}

TEST_F(RecordDirectoryTest, NoRoomForTheEntryArrayLoadsNothing) {
  std::vector<Bytes> blocks(5000, RecordBlock({}));
  testing_support::LogCapture log;
  PackBuilder pack;
  for (size_t i = 0; i < blocks.size(); ++i) pack.Add(static_cast<u32>(i), blocks[i]);
  Load(pack.Build(), 5);  // 5000 entries of 16 bytes: more than heap 5 holds
  EXPECT_EQ(Dir().entryCount, 0u);
  EXPECT_EQ(Dir().entries, 0u);
  EXPECT_FALSE(log.Messages("core").empty());
  EXPECT_EQ(LookupRecordCached(0, 0, 0), 0u);
}

// ---- Threads ----

TEST_F(RecordDirectoryTest, LookUpsFromFourThreadsAtOnceKeepTheRecentListWhole) {
  std::vector<DirectoryRecordSpec> records;
  for (u16 key = 0; key < 64; ++key) records.push_back({key, static_cast<u8>(key % 3), 0});
  LoadBlocks({RecordBlock(records)});
  std::atomic<u32> wrong{0};
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < 2000; ++i) {
        const u16 key = static_cast<u16>((i * 7 + t * 13) % 64);
        const u32 found = LookupRecordCached(key, static_cast<u8>(key % 3), 0);
        if (found != RecordOf(0, key)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0u);
  const std::vector<u32> recent = Recent();
  EXPECT_EQ(recent.size(), kRecentRecordCount);
  EXPECT_EQ(std::set<u32>(recent.begin(), recent.end()).size(), recent.size()) << "no record twice";
  for (u32 r : recent) EXPECT_EQ((r - RecordOf(0, 0)) % kDirectoryRecordSize, 0u);
}

}  // namespace
}  // namespace game
