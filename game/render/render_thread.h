// The render thread: the only thread that talks to the graphics device during a frame. Each pass
// it releases the game threads, replays the command lists they recorded during the previous frame,
// gives the device up, waits until every registered thread has arrived at the frame barrier, takes
// the device back, runs the between-frames callbacks (the lists are swapped there), releases the
// deferred resources, runs the end-of-pass calls and presents. It ends when it finds the engine
// stop request at the barrier: it releases everyone once more and returns.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The render thread's start routine; the argument is the RenderCommandQueue.
u32 RenderThreadMain(u32 queue);
// Its two parts: the start (the first frame, begun and presented around the first meeting) and one
// pass of its loop. Each returns 0 once it has met the engine stop request and released everyone.
u32 RenderThreadStart(u32 queue);
u32 RenderThreadPass(u32 queue);

// Runs one replayed command (the dispatch table); ids above 66 run nothing.
void RunRenderCommand(u32 queue, u32 command);

// Frame pacing of the presents (on by default). Benchmarks and tests turn it off to run frames as
// fast as the game threads allow; whoever turns it off puts it back.
void SetRenderFramePacing(bool paced);
bool RenderFramePacing();

// The display's frame step, copied from the display record at the top of every render pass.
extern guest::Global<be<f32>> RenderFrameStep;

// Display colours of the render thread's timing records.
inline constexpr u32 kReplayTimingColour = 0xFF00FF00;
inline constexpr u32 kFrameWorkTimingColour = 0xFFFFFF00;
inline constexpr u32 kLoopTimingColour = 0xFFFF8F00;
// The render thread's records among the ten of the timing block.
inline constexpr u32 kReplayTimingRecord = 5;
inline constexpr u32 kFrameWorkTimingRecord = 6;
// The heap the render thread allocates from while it replays.
inline constexpr u32 kReplayHeap = 2;

}  // namespace game
