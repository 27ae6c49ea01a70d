#include "game/app/frame_timing.h"

#include <cstddef>
#include <cstring>

#include "console/sysapi/time.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

GUEST_GLOBAL(FrameTimingBlock, FrameTiming, guest::kDataSegment);

namespace {
FrameTimingRecord* FrameTimingRecordAt(u32 record) { return guest::View<FrameTimingRecord>(record); }
}  // namespace

void InitFrameTimingRecord(u32 record, u32 colour) {
  FrameTimingBlock* block = FrameTiming.ptr();
  if (block->initialised == 0) {
    std::memset(guest::HostAddress(FrameTiming.address() + offsetof(FrameTimingBlock, records)), 0, sizeof(block->records));
    guest::StackFrame frame;
    const u32 frequency = frame.Alloc(8);
    console::sysapi::QueryPerformanceFrequency(frequency);
    const u64 ticksPerSecond = guest::View<be<u64>>(frequency)->get();
    block = FrameTiming.ptr();
    block->frequency = ticksPerSecond;
    block->initialised = 1;
    block->secondsPerTick = 1.0f / static_cast<f32>(ticksPerSecond);
  }
  FrameTimingRecordAt(record)->colour = colour;
}

void UpdateFrameTimingRecord(u32 record, s64 now) {
  FrameTimingRecord* r = FrameTimingRecordAt(record);
  const s64 last = r->end - r->start;
  r->last = last;
  if (r->peak < last) {
    r->hold = kFrameTimingPeakHold;
    r->peak = last;
  } else {
    const s32 hold = r->hold - 1;
    r->hold = hold;
    if (hold < 0) r->peak = last;
  }
  r->gap = now - r->end;
  r->start = now;
}

s64 ReadPerformanceCounter() {
  guest::StackFrame frame;
  const u32 counter = frame.Alloc(8);
  console::sysapi::QueryPerformanceCounter(counter);
  return static_cast<s64>(guest::View<be<u64>>(counter)->get());
}

}  // namespace game
