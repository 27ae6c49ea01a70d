// A benchmark's renderer, brought up as the render tests bring it up: console memory and heaps,
// no graphics backend and no present pacing, the display record of the 720-line mode, then the
// command queue (units of command space) and the renderer, which keeps the device on the calling
// thread.
#pragma once

#include "bench/bench_console.h"
#include "console/graphics/device.h"
#include "game/app/game_threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/render/display_modes.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/system/graphics_backend.h"

namespace bench {

struct BenchRenderer {
  u32 queue = 0;
  u32 renderer = 0;
};

inline BenchRenderer PrepareRenderer(u32 units) {
  PrepareConsoleImage();
  game::heap_testing::CreateHeapsInRegion({4096, 1024, 4096}, 4);
  game::SetThreadHeapIndex(0);
  zix::system::SetActiveGraphicsBackend(nullptr);
  console::graphics::SetPresentPacing(false);
  {
    guest::StackFrame frame;
    const u32 record = frame.Alloc(32);
    const u32 words[8] = {64, 1, 60, 0, 70, 0, 1, 0};
    for (u32 i = 0; i < 8; ++i) guest::Store32(record + 4 * i, words[i]);
    game::InitDisplayRecord(record);
  }
  BenchRenderer r;
  r.queue = game::OperatorNew(sizeof(game::RenderCommandQueue));
  game::RenderCommandQueue::Construct(r.queue, 0, 2, 11, 2, units, 1, 0,
                                      game::ThreadDescriptorAddress(game::kRenderThreadDescriptor));
  r.renderer = game::CreateRenderer();
  return r;
}

}  // namespace bench
