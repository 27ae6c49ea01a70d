#include "game/core/global_table_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/core/allocation_context.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/system/global_table.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"

namespace game {
namespace {

using testing_support::Bytes;
using testing_support::PackBuilder;

// Record i, word w of the test entries.
u32 Word(u32 i, u32 w) { return 0x01000000u * (w + 1) + 0x100u * i + 0x5Au; }

// Entry 6005: `first`, the count, then `carried` records.
Bytes TableEntry(u32 count, u32 carried, u32 first = 0xDEADBEEF) {
  Bytes out;
  const auto put = [&](u32 v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  put(first);
  put(count);
  for (u32 i = 0; i < carried; ++i) {
    for (u32 w = 0; w < 4; ++w) put(Word(i, w));
  }
  return out;
}

u32 NotAllocated(u32 heap) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// A block of `size` bytes in heap `heap`.
u32 AllocateHeapBlockIn(u32 heap, u32 size) {
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(heap);
  const u32 block = AllocateHeapBlock(size, 0);
  SetThreadHeapIndex(saved);
  return block;
}

// The game's 48 heaps: 47 of 64 KiB, then heap 47 with the rest of the region.
class GlobalTableHolderTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    heap_testing::CreateHeapsInRegion(std::vector<s32>(47, 64), 48);
    SetThreadHeapIndex(0);
  }
  void TearDown() override {
    DestroyGlobalTable16Holder();
    KernelTest::TearDown();
  }

  // The pack's bytes in a block of heap 0.
  static u32 Place(const Bytes& pack) {
    const u32 block = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    guest::WriteBytes(block, pack.data(), pack.size());
    return block;
  }
  static Bytes PackWith(const Bytes& entry) { return PackBuilder().Add(3, Bytes(20, 7)).Add(6005, entry).Build(); }
  // Creates the holder in heap `heap` from `pack`, which it owns and frees.
  static void Create(const Bytes& pack, u32 heap = 2) {
    CreateGlobalTable16Holder(heap, Place(pack), static_cast<u32>(pack.size()), 1);
  }
  static s32 Count() { return GlobalTable16Instance->count; }
  static void ExpectRecord(s32 index, u32 i) {
    const u32 record = GetGlobalTableEntry(index);
    ASSERT_NE(record, GlobalTable16DefaultRecord.address()) << index;
    for (u32 w = 0; w < 4; ++w) EXPECT_EQ(guest::Load32(record + 4 * w), Word(i, w)) << index << " word " << w;
  }
  static bool LoggedCore(const testing_support::LogCapture& log, const std::string& part) {
    for (const std::string& m : log.Messages("core")) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(GlobalTableHolderTest, SeventyFourRecordsInConsoleOrderAndTheDefaultAfterThem) {
  const u32 heap0 = NotAllocated(0);
  const u32 heap47 = NotAllocated(47);
  Create(PackWith(TableEntry(74, 74)));
  const u32 holder = *GlobalTable16HolderPtr;
  ASSERT_NE(holder, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(holder), 2);
  EXPECT_EQ(GetThreadHeapIndex(), 0u) << "the caller's heap is current again";
  EXPECT_EQ(Count(), 74);
  EXPECT_EQ(GetGlobalTableEntry(73), holder + 4 + 73 * 16);
  ExpectRecord(73, 73);
  ExpectRecord(0, 0);
  EXPECT_EQ(GetGlobalTableEntry(74), GlobalTable16DefaultRecord.address());
  EXPECT_EQ(GetGlobalTableEntry(-1), GlobalTable16DefaultRecord.address());
  EXPECT_EQ(NotAllocated(0), heap0) << "the owned pack data was freed";
  EXPECT_EQ(NotAllocated(47), heap47) << "the loaded entry was freed";

  DestroyGlobalTable16Holder();
  EXPECT_EQ(*GlobalTable16HolderPtr, 0u);
  EXPECT_EQ(GetGlobalTableEntry(0), GlobalTable16DefaultRecord.address()) << "the table went with its holder";
}

TEST_F(GlobalTableHolderTest, TheEntrysFirstWordChangesNothingAndASecondCreateDoesNothing) {
  Create(PackWith(TableEntry(74, 74, 0)));
  const u32 holder = *GlobalTable16HolderPtr;
  std::vector<u8> first(2048);
  guest::ReadBytes(holder + 4, first.data(), first.size());
  DestroyGlobalTable16Holder();

  Create(PackWith(TableEntry(74, 74, 0xFFFFFFFF)));
  std::vector<u8> second(2048);
  guest::ReadBytes(*GlobalTable16HolderPtr + 4, second.data(), second.size());
  EXPECT_EQ(first, second);

  const u32 existing = *GlobalTable16HolderPtr;
  const Bytes other = PackWith(TableEntry(3, 3));
  const u32 data = Place(other);
  CreateGlobalTable16Holder(2, data, static_cast<u32>(other.size()), 0);
  EXPECT_EQ(*GlobalTable16HolderPtr, existing);
  EXPECT_EQ(Count(), 74);
  FreeHeapBlock(data, 0);
}

// Counts are cut to what the area holds and to what the entry carries; the cut is logged.
TEST_F(GlobalTableHolderTest, CountsBeyondTheAreaOrTheEntryAreCut) {
  struct Case {
    u32 count, carried;
    s32 installed;
    bool logged;
  };
  const Case cases[] = {{200, 200, 128, true}, {129, 129, 128, true}, {128, 128, 128, false},
                        {100, 10, 10, true},   {0xFFFFFFFFu, 2, 2, true}, {0, 5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " announced, " << c.carried << " carried");
    testing_support::LogCapture log;
    Create(PackWith(TableEntry(c.count, c.carried)));
    EXPECT_EQ(Count(), c.installed);
    if (c.installed > 0) ExpectRecord(c.installed - 1, static_cast<u32>(c.installed - 1));
    EXPECT_EQ(GetGlobalTableEntry(c.installed), GlobalTable16DefaultRecord.address());
    EXPECT_EQ(LoggedCore(log, "are installed"), c.logged);
    DestroyGlobalTable16Holder();
  }
}

// Without a usable entry the holder exists but installs nothing; a coded entry is unpacked.
TEST_F(GlobalTableHolderTest, MissingShortAndCodedEntries) {
  {
    testing_support::LogCapture log;
    Create(PackBuilder().Add(3, Bytes(20, 7)).Build());
    EXPECT_NE(*GlobalTable16HolderPtr, 0u);
    EXPECT_EQ(GlobalTable16Instance->base, 0u);
    EXPECT_EQ(GetGlobalTableEntry(0), GlobalTable16DefaultRecord.address());
    EXPECT_TRUE(LoggedCore(log, "has no entry 6005"));
    DestroyGlobalTable16Holder();
  }
  {
    testing_support::LogCapture log;
    Create(PackWith(Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(GlobalTable16Instance->base, 0u);
    EXPECT_TRUE(LoggedCore(log, "too few"));
    DestroyGlobalTable16Holder();
  }
  Create(PackWith(testing_support::ZlibEntry(TableEntry(74, 74))));
  EXPECT_EQ(Count(), 74);
  ExpectRecord(73, 73);
}

TEST_F(GlobalTableHolderTest, AFailedAllocationLeavesNoHolderAndNoTable) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(3, statistics);
  const u32 filler = AllocateHeapBlockIn(3, guest::View<HeapStatistics>(statistics)->largestFreeBytes);
  ASSERT_NE(filler, 0u);
  const Bytes pack = PackWith(TableEntry(74, 74));
  const u32 data = Place(pack);
  CreateGlobalTable16Holder(3, data, static_cast<u32>(pack.size()), 0);
  EXPECT_EQ(*GlobalTable16HolderPtr, 0u);
  EXPECT_EQ(GlobalTable16Instance->base, 0u);
  EXPECT_EQ(GetGlobalTableEntry(0), GlobalTable16DefaultRecord.address());
  FreeHeapBlock(data, 0);
  FreeHeapBlock(filler, 0);
}

// Entries of random sizes and counts: never more records than the area holds or the entry
// carries, nothing written past the holder, and every block given back.
TEST_F(GlobalTableHolderTest, RandomEntriesStayInsideWhatIsThere) {
  std::mt19937 random(6005);
  const u32 heap0 = NotAllocated(0);
  const u32 heap2 = NotAllocated(2);
  const u32 heap47 = NotAllocated(47);
  for (int round = 0; round < 200; ++round) {
    Bytes entry(random() % 2600);
    for (uint8_t& b : entry) b = static_cast<uint8_t>(random());
    if (entry.size() >= 8 && round % 2 == 0) {
      const u32 count = random() % 300;
      for (int b = 0; b < 4; ++b) entry[4 + b] = static_cast<uint8_t>(count >> (8 * b));
    }
    const u32 carried = entry.size() >= 8 ? static_cast<u32>((entry.size() - 8) / 16) : 0;
    Create(PackWith(entry));
    const u32 holder = *GlobalTable16HolderPtr;
    ASSERT_NE(holder, 0u);
    EXPECT_LE(Count(), std::min<s32>(128, static_cast<s32>(carried))) << round;
    EXPECT_GE(Count(), 0) << round;
    DestroyGlobalTable16Holder();
    ASSERT_TRUE(heap_testing::CheckHeap(2).empty()) << round;
  }
  EXPECT_EQ(NotAllocated(0), heap0);
  EXPECT_EQ(NotAllocated(2), heap2);
  EXPECT_EQ(NotAllocated(47), heap47);
}

// The entry is loaded in heap 47: with only the first four heaps it cannot be, and nothing is
// installed.
using GlobalTableHolderFourHeapsTest = testing_support::GameHeapTest;

TEST_F(GlobalTableHolderFourHeapsTest, WithoutHeap47NothingIsInstalled) {
  testing_support::LogCapture log;
  const Bytes pack = PackBuilder().Add(6005, TableEntry(74, 74)).Build();
  const u32 data = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
  guest::WriteBytes(data, pack.data(), pack.size());
  CreateGlobalTable16Holder(1, data, static_cast<u32>(pack.size()), 1);
  EXPECT_NE(*GlobalTable16HolderPtr, 0u);
  EXPECT_EQ(GlobalTable16Instance->base, 0u);
  bool said = false;
  for (const std::string& m : log.Messages("core")) said = said || m.find("could not be loaded into heap 47") != std::string::npos;
  EXPECT_TRUE(said);
  DestroyGlobalTable16Holder();
}

}  // namespace
}  // namespace game
