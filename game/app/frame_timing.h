// Frame timing records: the length of the last frame, the gap before it and a peak held for 30
// frames, in performance-counter ticks. The render thread keeps its records with them.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct FrameTimingRecord {
  /*0x00*/ be<s64> last;   // end - start of the previous frame
  /*0x08*/ be<s64> gap;    // previous frame's end to this frame's start
  /*0x10*/ be<s64> peak;   // largest recent `last`
  /*0x18*/ be<s32> hold;   // frames left before `peak` follows `last` again
  /*0x1C*/ u8 pad_01C[4];
  /*0x20*/ be<s64> start;
  /*0x28*/ be<s64> end;
  /*0x30*/ be<u32> colour;  // 0xAARRGGBB
  /*0x34*/ u8 pad_034[4];
};
GUEST_SIZE(FrameTimingRecord, 0x38);

inline constexpr u32 kFrameTimingRecordCount = 10;
inline constexpr s32 kFrameTimingPeakHold = 30;

struct FrameTimingBlock {
  /*0x000*/ be<u64> frequency;
  /*0x008*/ FrameTimingRecord main;  // the render thread's loop record
  /*0x040*/ FrameTimingRecord records[kFrameTimingRecordCount];
  /*0x270*/ be<u32> initialised;
  /*0x274*/ be<f32> secondsPerTick;
};
GUEST_OFFSET(FrameTimingBlock, records, 0x40);
GUEST_SIZE(FrameTimingBlock, 0x278);

extern guest::Global<FrameTimingBlock> FrameTiming;

// The first call clears the ten records and reads the counter frequency; every call sets the
// record's colour.
void InitFrameTimingRecord(u32 record, u32 colour);
// One frame's step: last = end - start, the peak rule, gap = now - end, start = now.
void UpdateFrameTimingRecord(u32 record, s64 now);
// The performance counter now.
s64 ReadPerformanceCounter();

}  // namespace game
