#include "game/app/frame_timing.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using FrameTimingTest = testing_support::ConsoleMemoryTest;

u32 RecordAddress(u32 index) {
  return FrameTiming.address() + offsetof(FrameTimingBlock, records) + index * sizeof(FrameTimingRecord);
}

// Runs one frame of `length` ticks that starts `gap` ticks after the previous one ended.
void Frame(u32 record, s64& clock, s64 length) {
  UpdateFrameTimingRecord(record, clock);
  clock += length;
  guest::View<FrameTimingRecord>(record)->end = clock;
}

TEST_F(FrameTimingTest, TheFirstUpdateOfAClearedRecord) {
  const u32 record = RecordAddress(0);
  InitFrameTimingRecord(record, 0xFF00FF00);
  EXPECT_EQ(FrameTiming->initialised, 1u);
  EXPECT_GT(FrameTiming->frequency, 0u);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->colour, 0xFF00FF00u);
  UpdateFrameTimingRecord(record, 12345);
  const FrameTimingRecord* r = guest::View<FrameTimingRecord>(record);
  EXPECT_EQ(r->last, 0);
  EXPECT_EQ(r->hold, -1);
  EXPECT_EQ(r->peak, 0);
  EXPECT_EQ(r->gap, 12345);
  EXPECT_EQ(r->start, 12345);
}

TEST_F(FrameTimingTest, ALongFrameIsHeldFor30FramesThenThePeakFollowsTheLastFrame) {
  const u32 record = RecordAddress(1);
  InitFrameTimingRecord(record, 0);
  s64 clock = 1000;
  Frame(record, clock, 10);
  Frame(record, clock, 50);  // the long frame
  Frame(record, clock, 10);  // its length is seen here
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->peak, 50);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->hold, 30);
  for (int i = 0; i < 30; ++i) Frame(record, clock, 10);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->peak, 50);  // held: hold counted down to 0
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->hold, 0);
  Frame(record, clock, 20);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->peak, 10);  // follows the last frame
  Frame(record, clock, 10);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->peak, 20);  // a longer one sets it again
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->hold, 30);
}

TEST_F(FrameTimingTest, AnEqualFrameDoesNotRestartTheHold) {
  const u32 record = RecordAddress(2);
  InitFrameTimingRecord(record, 0);
  s64 clock = 0;
  Frame(record, clock, 40);
  Frame(record, clock, 40);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->hold, 30);
  Frame(record, clock, 40);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->peak, 40);
  EXPECT_EQ(guest::View<FrameTimingRecord>(record)->hold, 29);
}

}  // namespace
}  // namespace game
