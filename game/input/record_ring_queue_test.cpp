#include "game/input/record_ring_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

constexpr u32 kQueue = 0x10400000;
constexpr u32 kRecords = 0x10400100;
constexpr u32 kRecord = 0x10400400;
constexpr u32 kStride = 8;

class RecordRingQueueTest : public testing_support::ConsoleMemoryTest {
 protected:
  // Record n is {n, ~n}.
  static void Push(u32 n) {
    guest::Store32(kRecord, n);
    guest::Store32(kRecord + 4, ~n);
    RecordRingQueue::Push(kQueue, kRecord);
  }
  // The first word of every record from the oldest on, checking each is whole.
  static std::vector<u32> Contents() {
    std::vector<u32> out;
    for (u32 i = 0; i < guest::View<RecordRingQueue>(kQueue)->count; ++i) {
      const u32 r = RecordRingQueue::At(kQueue, i);
      EXPECT_EQ(guest::Load32(r + 4), ~guest::Load32(r));
      out.push_back(guest::Load32(r));
    }
    return out;
  }
};

TEST_F(RecordRingQueueTest, AFullQueueDropsPushesAndPopsWrapAround) {
  RecordRingQueue::Construct(kQueue, kRecords, 4, kStride);
  EXPECT_EQ(static_cast<u32>(guest::View<RecordRingQueue>(kQueue)->base.classTable), RecordRingQueueTable.address());
  EXPECT_EQ(RecordRingQueue::Front(kQueue), 0u);
  for (u32 n = 1; n <= 5; ++n) Push(n);
  EXPECT_EQ(Contents(), (std::vector<u32>{1, 2, 3, 4}));
  EXPECT_EQ(RecordRingQueue::Front(kQueue), kRecords);
  EXPECT_EQ(RecordRingQueue::At(kQueue, 4), 0u);

  RecordRingQueue::Pop(kQueue);
  EXPECT_EQ(guest::Load32(RecordRingQueue::At(kQueue, 0)), 2u);
  EXPECT_EQ(RecordRingQueue::Front(kQueue), kRecords + kStride);
  Push(6);
  EXPECT_EQ(guest::Load32(kRecords), 6u) << "the tail wrapped to index 0";
  EXPECT_EQ(Contents(), (std::vector<u32>{2, 3, 4, 6}));
  EXPECT_EQ(RecordRingQueue::At(kQueue, 3), kRecords);
  EXPECT_EQ(RecordRingQueue::At(kQueue, 4), 0u);

  for (u32 i = 0; i < 3; ++i) RecordRingQueue::Pop(kQueue);
  EXPECT_EQ(RecordRingQueue::Front(kQueue), kRecords) << "the head wrapped as well";
  RecordRingQueue::Pop(kQueue);
  RecordRingQueue::Pop(kQueue);  // empty: nothing
  EXPECT_EQ(static_cast<u32>(guest::View<RecordRingQueue>(kQueue)->count), 0u);
  EXPECT_EQ(RecordRingQueue::Front(kQueue), 0u);
  EXPECT_EQ(RecordRingQueue::At(kQueue, 0), 0u);
  Push(7);
  EXPECT_EQ(Contents(), (std::vector<u32>{7}));
}

TEST_F(RecordRingQueueTest, AQueueWithoutRoomDropsEveryPushAndAnswersZero) {
  guest::Store32(kRecords, 0x5A5A5A5A);
  RecordRingQueue::Construct(kQueue, kRecords, 0, kStride);
  Push(1);
  RecordRingQueue::Pop(kQueue);
  const RecordRingQueue* q = guest::View<RecordRingQueue>(kQueue);
  EXPECT_EQ(static_cast<u32>(q->count), 0u);
  EXPECT_EQ(static_cast<u32>(q->tail), 0u);
  EXPECT_EQ(static_cast<u32>(q->head), 0u);
  EXPECT_EQ(guest::Load32(kRecords), 0x5A5A5A5Au);
  EXPECT_EQ(RecordRingQueue::Front(kQueue), 0u);
  EXPECT_EQ(RecordRingQueue::At(kQueue, 0), 0u);
}

}  // namespace
}  // namespace game
