// The render thread: it releases the game threads each frame, waits until every registered thread
// has arrived at the frame barrier, runs the between-frames callbacks while they are parked and
// paces the frames at the display's rate. It ends when it finds the engine stop request raised at
// the barrier: it releases everyone once more and returns.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The render thread's start routine; the argument is the RenderCommandQueue.
u32 RenderThreadMain(u32 queue);

// Frame pacing of the render thread (on by default). Benchmarks and tests turn it off to run
// frames as fast as the game threads allow; whoever turns it off puts it back.
void SetRenderFramePacing(bool paced);
bool RenderFramePacing();

// Display colours of the render thread's timing records.
inline constexpr u32 kReplayTimingColour = 0xFF00FF00;
inline constexpr u32 kFrameWorkTimingColour = 0xFFFFFF00;
inline constexpr u32 kLoopTimingColour = 0xFFFF8F00;
// The render thread's records among the ten of the timing block.
inline constexpr u32 kReplayTimingRecord = 5;
inline constexpr u32 kFrameWorkTimingRecord = 6;

}  // namespace game
