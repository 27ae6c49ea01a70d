#include "game/system/zlib_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/core/heap.h"
#include "game/system/pack_test_support.h"
#include "game/system/zlib_allocator.h"

namespace game {
namespace {

using testing_support::SampleData;
using testing_support::ZlibEntry;

class ZlibBlockTest : public PackTest {
 protected:
  static constexpr u32 kDestination = pack_fuzzing::kDestinationAddress;

  // Inflates into `destinationSize` guarded bytes; the guards must hold either way.
  u32 Inflate(const Bytes& entry, u32 destinationSize) {
    const u32 source = Place(entry);
    pack_fuzzing::WriteGuards(kDestination, destinationSize);
    const u32 result = DecompressZlibBlock(kDestination, destinationSize, source, static_cast<u32>(entry.size()));
    EXPECT_TRUE(GuardsIntact(kDestination, destinationSize));
    EXPECT_TRUE(HeapsAsAtStart()) << "zlib gives back all it took";
    return result;
  }
};

TEST_F(ZlibBlockTest, InflatesAStream) {
  const Bytes text = SampleData(100000, 1);
  EXPECT_EQ(Inflate(ZlibEntry(text), 100000), 1u);
  EXPECT_EQ(Read(kDestination, 100000), text);
}

TEST_F(ZlibBlockTest, VersionBytesInTheOtherOrderAreRefused) {
  Bytes entry = ZlibEntry(SampleData(100, 2));
  entry[4] = 0x12;
  entry[5] = 0x30;  // reads 0x3012
  EXPECT_EQ(Inflate(entry, 100), 0u);
  EXPECT_TRUE(Logged("zlib version 3012"));
  Bytes noMagic = ZlibEntry(SampleData(100, 2));
  noMagic[0] = 'z';
  EXPECT_EQ(Inflate(noMagic, 100), 0u);
}

TEST_F(ZlibBlockTest, StreamThatEndsEarlySucceedsAndLeavesTheRest) {
  const Bytes text = SampleData(1000, 3);
  const Bytes entry = ZlibEntry(text);
  const u32 source = Place(entry);
  std::vector<u8> filler(500, 0x77);
  guest::WriteBytes(kDestination + 1000, filler.data(), filler.size());
  EXPECT_EQ(DecompressZlibBlock(kDestination, 1500, source, static_cast<u32>(entry.size())), 1u);
  EXPECT_EQ(Read(kDestination, 1000), text);
  EXPECT_EQ(Read(kDestination + 1000, 500), filler);
}

TEST_F(ZlibBlockTest, DestinationThatFillsWhileInputRemainsFails) {
  EXPECT_EQ(Inflate(ZlibEntry(SampleData(5000, 4)), 4000), 0u);
  EXPECT_TRUE(Logged("inflate failed"));
}

TEST_F(ZlibBlockTest, TruncatedOrOverlongStreamsFail) {
  const Bytes text = SampleData(5000, 5);
  Bytes cut = ZlibEntry(text);
  cut.resize(16 + (cut.size() - 16) / 2);
  cut[8] = static_cast<u8>(cut.size() - 16);
  cut[9] = static_cast<u8>((cut.size() - 16) >> 8);
  EXPECT_EQ(Inflate(cut, 5000), 0u);

  Bytes overlong = ZlibEntry(text);
  overlong[9] += 1;  // 256 more packed bytes than stored
  ClearLog();
  EXPECT_EQ(Inflate(overlong, 5000), 0u);
  EXPECT_TRUE(Logged("does not fit"));
}

TEST_F(ZlibBlockTest, InflateStateComesFromThePoolThenFromTheZlibHeap) {
  const u32 stateSize = InflateStateSize();
  ASSERT_GT(stateSize, 0u);
  // Two inflations hold the two pool blocks.
  const u32 first = ZlibAllocCallback(0, 1, stateSize);
  const u32 second = ZlibAllocCallback(0, stateSize, 1);
  EXPECT_EQ(first, ZlibStatePoolBlock(0));
  EXPECT_EQ(second, ZlibStatePoolBlock(1));

  // A third takes its state from the zlib heap and gives it back with FreeHeapBlock.
  const u32 third = ZlibAllocCallback(0, 1, stateSize);
  EXPECT_EQ(GetHeapIndexOfBlock(third), 1);
  EXPECT_EQ(GetThreadHeapIndex(), 0u) << "the thread's heap is restored";
  ZlibFreeCallback(0, third);
  EXPECT_TRUE(HeapsAsAtStart());

  // An inflation meanwhile runs with its state on the heap and leaves the heap as it was.
  const Bytes text = SampleData(50000, 6);
  EXPECT_EQ(Inflate(ZlibEntry(text), 50000), 1u);

  ZlibFreeCallback(0, first);
  ZlibFreeCallback(0, second);
  EXPECT_EQ(ZlibAllocCallback(0, 1, stateSize), ZlibStatePoolBlock(0)) << "the pool block is free again";
  ZlibFreeCallback(0, ZlibStatePoolBlock(0));
}

TEST_F(ZlibBlockTest, ConcurrentInflationsShareThePool) {
  const Bytes text = SampleData(200000, 7);
  const Bytes entry = ZlibEntry(text);
  const u32 source = Place(entry);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const u32 destination = kDestination + t * 0x0004'0000;
      for (int round = 0; round < 5; ++round) {
        if (DecompressZlibBlock(destination, 200000, source, static_cast<u32>(entry.size())) != 1 ||
            Read(destination, 200000) != text) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(HeapsAsAtStart());
  // Both pool blocks are free again.
  EXPECT_EQ(ZlibAllocCallback(0, 1, InflateStateSize()), ZlibStatePoolBlock(0));
  EXPECT_EQ(ZlibAllocCallback(0, 1, InflateStateSize()), ZlibStatePoolBlock(1));
}

TEST_F(ZlibBlockTest, NoRoomForTheStateFailsTheInflation) {
  // Both pool blocks are taken and the zlib heap is full: inflate cannot even start.
  const u32 first = ZlibAllocCallback(0, 1, InflateStateSize());
  const u32 second = ZlibAllocCallback(0, 1, InflateStateSize());
  SetThreadHeapIndex(1);
  std::vector<u32> blocks;
  while (const u32 block = AllocateHeapBlock(4096, 0)) blocks.push_back(block);
  SetThreadHeapIndex(0);
  const Bytes entry = ZlibEntry(SampleData(1000, 8));
  EXPECT_EQ(DecompressZlibBlock(kDestination, 1000, Place(entry), static_cast<u32>(entry.size())), 0u);
  EXPECT_TRUE(Logged("inflate cannot start"));
  for (u32 block : blocks) FreeHeapBlock(block, 0);
  ZlibFreeCallback(0, first);
  ZlibFreeCallback(0, second);
  EXPECT_TRUE(HeapsAsAtStart());
}

}  // namespace
}  // namespace game
