#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/render/engine_slot_test_support.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_test_support.h"
#include "game/render/render_thread_work_queue.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/log_capture.h"

namespace game {
namespace {

constexpr u32 kUnits = 64;

class RenderCommandStreamTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    queue_ = MakeQueue(kUnits);
  }

  // Command 60 with `marker` as its first split word: its replay shows in the trace.
  static u32 Record60(u32 marker) {
    guest::StackFrame frame;
    const u32 header = frame.Alloc(32);
    const u32 words[8] = {60, 0, 1, 0, 0, marker, 0, 0};
    for (u32 i = 0; i < 8; ++i) guest::Store32(header + 4 * i, words[i]);
    const u32 queue = *RenderCommandQueueInstance;
    const u32 space = RenderCommandQueue::BeginCommand(queue, header);
    if (space == 0) return 0;
    std::memcpy(guest::HostAddress(space), guest::HostAddress(header), 32);
    RenderCommandQueue::EndCommand(queue, header);
    return space;
  }
  static void Record67() {
    guest::StackFrame frame;
    RenderCommandQueue::Push67(frame.Alloc(16));
  }

  // The render thread's frame boundary and replay.
  void Boundary() {
    RenderCommandQueue::AdvanceFrame(queue_);
    RenderCommandQueue::ResetLists(queue_);
    RenderCommandQueue::Replay(queue_);
  }

  // Markers of the commands 60 replayed so far (the presents' 64/64 splits left out).
  std::vector<u32> Replayed() const {
    std::vector<u32> markers;
    for (const auto& e : Events("ReserveAndWrite")) {
      if (e.Arg("second") == "0") markers.push_back(static_cast<u32>(std::stoul(e.Arg("first"))));
    }
    return markers;
  }

  // A share table of `records` {slot, first phase, list, weight} with the end record after them.
  static u32 ShareTable(const std::vector<std::vector<s32>>& records, u32 endPhase, u32 endSlot = 0) {
    const u32 table = OperatorNew(static_cast<u32>((records.size() + 1) * sizeof(RenderShareRecord)));
    u32 i = 0;
    for (const auto& r : records) {
      RenderShareRecord* rec = guest::View<RenderShareRecord>(table + 16 * i++);
      rec->slot = static_cast<u32>(r[0]);
      rec->firstPhase = static_cast<u32>(r[1]);
      rec->list = r[2];
      rec->weight = static_cast<u32>(r[3]);
    }
    RenderShareRecord* end = guest::View<RenderShareRecord>(table + 16 * i);
    end->slot = endSlot;
    end->firstPhase = endPhase;
    end->list = -1;
    end->weight = 0;
    return table;
  }

  void UseShareTable(u32 table) {
    guest::View<RenderCommandQueue>(queue_)->currentShareTable = table;
    RenderCommandQueue::ResetLists(queue_);
  }

  static s32 SlotList(u32 queue, u32 slot) {
    return static_cast<s32>(guest::Load32(guest::View<RenderCommandQueue>(queue)->slotLists + 4 * slot));
  }

  u32 renderer_ = 0;
  u32 queue_ = 0;
};

using render_testing::AsSlot;

TEST_F(RenderCommandStreamTest, ACommandFitsExactlyWhenItsUnitsReachTheEnd) {
  RenderCommandQueue::ResetLists(queue_);
  RenderCommandList* list = RecordList(queue_, 0);
  ASSERT_EQ(list->end, kUnits);
  guest::StackFrame frame;
  const u32 header = frame.Alloc(16);
  for (u32 payload : {0u, 1u, 5u}) {
    guest::Store32(header + 8, payload);
    list->writePosition = kUnits - payload - 1;
    EXPECT_EQ(RenderCommandQueue::BeginCommand(queue_, header), list->base + (kUnits - payload - 1) * 16) << payload;
    list->writePosition = kUnits - payload;
    EXPECT_EQ(RenderCommandQueue::BeginCommand(queue_, header), 0u) << payload;
  }
  // Without a header there is no room check; a payload count near 2^32 does not wrap round.
  list->writePosition = kUnits;
  EXPECT_EQ(RenderCommandQueue::BeginCommand(queue_, 0), list->base + kUnits * 16);
  list->writePosition = 0;
  guest::Store32(header + 8, 0xFFFFFFFFu);
  EXPECT_EQ(RenderCommandQueue::BeginCommand(queue_, header), 0u);
}

TEST_F(RenderCommandStreamTest, WithoutAShareTableOnlySlotZeroRecordsIntoListZeroSpanningTheBuffer) {
  // Before the first layout no thread has a list.
  EXPECT_EQ(RenderCommandQueue::ThreadList(queue_), 0u);
  EXPECT_EQ(Record60(1), 0u);
  RenderCommandQueue::ResetLists(queue_);
  const RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue_);
  const RenderCommandList* list0 = RecordList(queue_, 0);
  EXPECT_EQ(list0->base, q->frameBuffers[0]);
  EXPECT_EQ(list0->start, 0u);
  EXPECT_EQ(list0->writePosition, 0u);
  EXPECT_EQ(list0->end, kUnits);
  for (u32 i = 1; i < 11; ++i) {
    EXPECT_EQ(RecordList(queue_, i)->base, 0u) << i;
    EXPECT_EQ(RecordList(queue_, i)->start, 0u) << i;
    EXPECT_EQ(RecordList(queue_, i)->end, 0u) << i;
  }
  EXPECT_EQ(SlotList(queue_, 0), 0);
  EXPECT_EQ(SlotList(queue_, 1), -1);
  {
    AsSlot slot1(1);
    EXPECT_EQ(RenderCommandQueue::ThreadList(queue_), 0u);
    EXPECT_EQ(Record60(2), 0u);
  }
  EXPECT_NE(Record60(3), 0u);
  Boundary();
  EXPECT_EQ(Replayed(), std::vector<u32>{3});
  // The next frame records into the other buffer.
  EXPECT_EQ(RecordList(queue_, 0)->base, q->frameBuffers[1]);
}

TEST_F(RenderCommandStreamTest, AnEndOfListIsOverwrittenByTheNextCommandAndCounted) {
  RenderCommandQueue::ResetLists(queue_);
  Record60(1);
  RenderCommandQueue::EndThreadList(queue_);
  const RenderCommandList* list = RecordList(queue_, 0);
  EXPECT_EQ(list->writePosition, 2u);  // the end command does not advance
  EXPECT_EQ(guest::Load32(list->base + 32), 66u);
  Record60(2);
  RenderCommandQueue::EndThreadList(queue_);
  EXPECT_EQ(guest::Load32(list->base + 32), 60u);
  EXPECT_EQ(list->commandCounts[0], 4u);
  Boundary();
  EXPECT_EQ(Replayed(), (std::vector<u32>{1, 2}));
}

TEST_F(RenderCommandStreamTest, EndOfFrameInOneListSkipsEveryLaterList) {
  UseShareTable(ShareTable({{0, 0, 0, 1}, {0, 2, 1, 1}, {0, 4, 2, 1}}, 6));
  ASSERT_EQ(SlotList(queue_, 0), 0);
  Record60(1);
  // The phase filter switches the thread to a range's list at the range's first phase.
  EXPECT_EQ(RenderCommandQueue::EnterPhase(2, 0), 1u);
  EXPECT_EQ(SlotList(queue_, 0), 1);
  Record67();
  Record60(2);  // after the end of frame in the same list
  EXPECT_EQ(RenderCommandQueue::EnterPhase(4, 0), 1u);
  Record60(3);
  Boundary();
  EXPECT_EQ(Replayed(), std::vector<u32>{1});
}

TEST_F(RenderCommandStreamTest, AnEmptyListIsSkippedEvenOverOlderCommands) {
  RenderCommandQueue::ResetLists(queue_);
  Record60(1);
  Boundary();  // frame 1 from buffer 0
  Boundary();  // frame 2 from buffer 1: empty
  Boundary();  // frame 3 from buffer 0: empty, though frame 1's command is still there
  EXPECT_EQ(Replayed(), std::vector<u32>{1});
  EXPECT_EQ(guest::Load32(guest::View<RenderCommandQueue>(queue_)->frameBuffers[0]), 60u);
}

TEST_F(RenderCommandStreamTest, ReplayStopsAtTheRecordedEndAndDropsACommandThatCrossesIt) {
  testing_support::LogCapture log;
  RenderCommandQueue::ResetLists(queue_);
  Record60(1);
  // A command whose header claims more units than were committed for it.
  const u32 space = Record60(2);
  guest::Store32(space + 8, 10);
  // Something written past the recorded end without being committed is not run.
  RenderCommandList* list = RecordList(queue_, 0);
  const u32 stray = list->base + list->writePosition * 16;
  guest::Store32(stray, 60);
  guest::Store32(stray + 8, 1);
  guest::Store32(stray + 20, 3);
  Boundary();
  EXPECT_EQ(Replayed(), std::vector<u32>{1});
  EXPECT_TRUE(log.Has(spdlog::level::err, "render",
                      "Render replay: command 60 at unit 2 of list 0 crosses the list's end 4; dropped"));
}

TEST_F(RenderCommandStreamTest, ShareWeightsLayTheListsOutAndTheLastListEndsAtTheBuffer) {
  guest::View<RenderCommandQueue>(queue_)->unitsPerBuffer = 4000;
  UseShareTable(ShareTable({{0, 0, 0, 2}, {1, 3, 1, 0}, {0, 5, 2, 1}}, 9));
  const RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue_);
  const u32 expected[][2] = {{0, 1280}, {1280, 1280}, {1280, 1920}};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(RecordList(queue_, i)->start, expected[i][0]) << i;
    EXPECT_EQ(RecordList(queue_, i)->end, expected[i][1]) << i;
    EXPECT_EQ(RecordList(queue_, i)->base, q->frameBuffers[0]) << i;
  }
  for (u32 i = 3; i < 10; ++i) EXPECT_EQ(RecordList(queue_, i)->end, 1920u) << i;
  EXPECT_EQ(RecordList(queue_, 10)->start, 1920u);
  EXPECT_EQ(RecordList(queue_, 10)->end, 4000u);
  // Each slot writes the list of its first record.
  EXPECT_EQ(SlotList(queue_, 0), 0);
  EXPECT_EQ(SlotList(queue_, 1), 1);
  // Weight 0 gives list 1 no room.
  AsSlot slot1(1);
  EXPECT_EQ(Record60(1), 0u);
}

TEST_F(RenderCommandStreamTest, WeightsBeyondTheBufferAreClampedToIt) {
  UseShareTable(ShareTable({{0, 0, 0, 0x7FFFFFFF}, {1, 1, 1, -1}, {0, 2, 2, 1}}, 3));
  EXPECT_EQ(RecordList(queue_, 0)->end, kUnits);
  EXPECT_EQ(RecordList(queue_, 1)->start, kUnits);
  EXPECT_EQ(RecordList(queue_, 1)->end, kUnits);  // a negative weight buys nothing
  EXPECT_EQ(RecordList(queue_, 2)->start, kUnits);
  EXPECT_EQ(RecordList(queue_, 10)->end, kUnits);
}

TEST_F(RenderCommandStreamTest, ATableWithoutAnEndRecordIsRefusedOnce) {
  testing_support::LogCapture log;
  std::vector<std::vector<s32>> records(RenderCommandQueue::kMaxShareRecords + 1, {0, 0, 0, 1});
  const u32 table = ShareTable(records, 50);
  EXPECT_EQ(RenderCommandQueue::ShareTableRecordCount(table), -1);
  UseShareTable(table);
  RenderCommandQueue::ResetLists(queue_);
  // Laid out as without a table.
  EXPECT_EQ(RecordList(queue_, 0)->end, kUnits);
  EXPECT_EQ(RecordList(queue_, 1)->end, 0u);
  EXPECT_EQ(RenderCommandQueue::EnterPhase(3, 0), 1u);
  EXPECT_EQ(RenderCommandQueue::EnterPhase(3, 1), 0u);
  u32 refusals = 0;
  for (const auto& m : log.Messages("render")) refusals += m.find("refused") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refusals, 1u);
  // 128 records and the end record are accepted.
  records.pop_back();
  EXPECT_EQ(RenderCommandQueue::ShareTableRecordCount(ShareTable(records, 50)), 128);
}

TEST_F(RenderCommandStreamTest, ThePhaseFilterFollowsTheRanges) {
  UseShareTable(ShareTable({{0, 0, 0, 1}, {1, 3, 1, 1}, {0, 5, 2, 1}}, 8));
  struct Case {
    u32 phase, slot, accepted;
  };
  const Case cases[] = {{0, 0, 1}, {2, 0, 1}, {3, 0, 0}, {3, 1, 1}, {4, 1, 1}, {5, 1, 0},
                        {5, 0, 1}, {7, 0, 1}, {8, 0, 0}, {9, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(RenderCommandQueue::EnterPhase(c.phase, c.slot), c.accepted) << c.phase;
  // Inside a range (not at its first phase) the list is not switched.
  guest::Store32(guest::View<RenderCommandQueue>(queue_)->slotLists, 7);
  EXPECT_EQ(RenderCommandQueue::EnterPhase(6, 0), 1u);
  EXPECT_EQ(SlotList(queue_, 0), 7);
}

TEST_F(RenderCommandStreamTest, AListEndsWhenTheNextPhaseStartsAnotherSlotsRange) {
  UseShareTable(ShareTable({{0, 0, 0, 1}, {1, 3, 1, 1}}, 6, 9));
  const RenderCommandList* list = RecordList(queue_, 0);
  Record60(1);
  RenderCommandQueue::EndListIfNextPhaseForeign(1, 0);
  EXPECT_EQ(list->commandCounts[0], 1u);
  RenderCommandQueue::EndListIfNextPhaseForeign(2, 1);  // the next range is the caller's own slot
  EXPECT_EQ(list->commandCounts[0], 1u);
  RenderCommandQueue::EndListIfNextPhaseForeign(2, 0);
  EXPECT_EQ(list->commandCounts[0], 2u);
  EXPECT_EQ(guest::Load32(list->base + 32), 66u);
  // The end record counts too.
  RenderCommandQueue::EndListIfNextPhaseForeign(5, 0);
  EXPECT_EQ(list->commandCounts[0], 3u);
}

TEST_F(RenderCommandStreamTest, TheFrameBoundaryRotatesTheBuffersAndSwapsTheFrameCallSides) {
  const u32 work = OperatorNew(sizeof(RenderThreadWorkQueue));
  RenderThreadWorkQueue::Construct(work);
  RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue_);
  q->bufferWords[1] = 5;
  RenderCommandQueue::AdvanceFrame(queue_);
  EXPECT_EQ(q->recordIndex, 1u);
  EXPECT_EQ(q->replayIndex, 0u);
  EXPECT_EQ(q->bufferWords[1], 0u);
  EXPECT_EQ(guest::View<RenderThreadWorkQueue>(work)->writeSide, 1u);
  EXPECT_EQ(guest::View<RenderThreadWorkQueue>(work)->readSide, 0u);
  RenderCommandQueue::AdvanceFrame(queue_);
  EXPECT_EQ(q->recordIndex, 0u);
  EXPECT_EQ(q->replayIndex, 1u);
  // Three buffers only with the flag exactly 1.
  q->tripleBuffer = 1;
  RenderCommandQueue::AdvanceFrame(queue_);
  RenderCommandQueue::AdvanceFrame(queue_);
  EXPECT_EQ(q->recordIndex, 2u);
  EXPECT_EQ(q->replayIndex, 0u);
  q->tripleBuffer = 0;
  RenderThreadWorkQueue::DeletingDestructor(work, 1);
}

}  // namespace
}  // namespace game
