// Fixture of the renderer tests: the game's memory as at start-up, the trace graphics backend
// active and present pacing off (both put back at the end), and helpers that make the display
// record, the renderer and the command queue as start-up does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/graphics/device.h"
#include "game/app/game_threads.h"
#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/render/display_modes.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/system/graphics_backend.h"
#include "testing/graphics_trace.h"

namespace game::render_testing {

class RenderTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    SetThreadHeapIndex(0);
    trace_ = std::make_shared<zix::system::TraceGraphicsBackend>();
    previousBackend_ = zix::system::SetActiveGraphicsBackend(trace_);
    previousPacing_ = console::graphics::SetPresentPacing(false);
  }
  void TearDown() override {
    console::graphics::SetPresentPacing(previousPacing_);
    zix::system::SetActiveGraphicsBackend(previousBackend_);
    GameMemoryTest::TearDown();
  }

  // The display record as start-up fills it: output flags, wide flag, refresh rate.
  static void MakeDisplayRecord(u32 flags = 64, u32 rate = 60, u32 standard43 = 0) {
    guest::StackFrame frame;
    const u32 record = frame.Alloc(32);
    const u32 words[8] = {flags, 1, rate, 0, 70, standard43, 1, 0};
    for (u32 i = 0; i < 8; ++i) guest::Store32(record + 4 * i, words[i]);
    InitDisplayRecord(record);
  }

  // A renderer made on this thread, which leaves holding its device lock.
  static u32 MakeRenderer(u32 rate = 60) {
    MakeDisplayRecord(64, rate);
    const u32 renderer = CreateRenderer();
    EXPECT_NE(renderer, 0u);
    return renderer;
  }

  // A queue of `units` units per buffer, its thread made from the render thread's descriptor and
  // left suspended.
  static u32 MakeQueue(u32 units = 4096, u32 lists = 11, u32 slots = 2) {
    const u32 queue = OperatorNew(sizeof(RenderCommandQueue));
    RenderCommandQueue::Construct(queue, 0, 2, lists, slots, units, 1, 0,
                                  ThreadDescriptorAddress(kRenderThreadDescriptor));
    return queue;
  }

  static RenderCommandList* RecordList(u32 queue, u32 index) {
    return guest::View<RenderCommandList>(guest::View<RenderCommandQueue>(queue)->recordLists +
                                          index * sizeof(RenderCommandList));
  }
  static RenderCommandList* ReplayList(u32 queue, u32 index) {
    return guest::View<RenderCommandList>(guest::View<RenderCommandQueue>(queue)->replayLists +
                                          index * sizeof(RenderCommandList));
  }

  std::vector<testing_support::TraceFrame> Frames() const {
    return testing_support::ParseGraphicsTrace(trace_->Text());
  }
  // Every event so far, frames in order, as "Name" strings.
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& frame : Frames()) {
      for (const auto& e : frame.events) names.push_back(e.name);
    }
    return names;
  }
  std::vector<testing_support::TraceEvent> Events(const std::string& name) const {
    std::vector<testing_support::TraceEvent> found;
    for (const auto& frame : Frames()) {
      for (const auto& e : frame.Named(name)) found.push_back(e);
    }
    return found;
  }

  std::shared_ptr<zix::system::TraceGraphicsBackend> trace_;

 private:
  std::shared_ptr<zix::system::GraphicsBackend> previousBackend_;
  bool previousPacing_ = true;
};

}  // namespace game::render_testing
