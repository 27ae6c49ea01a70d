#include "runtime/system/graphics_backend.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/graphics_trace.h"
#include "testing/log_capture.h"

namespace zix::system {
namespace {

TEST(GraphicsBackendTest, NamesChooseTheBackendAndUnknownOnesFallBackToNull) {
  testing_support::LogCapture log;
  EXPECT_NE(dynamic_cast<TraceGraphicsBackend*>(CreateGraphicsBackend("trace").get()), nullptr);
  EXPECT_NE(dynamic_cast<NullGraphicsBackend*>(CreateGraphicsBackend("null").get()), nullptr);
  EXPECT_NE(dynamic_cast<NullGraphicsBackend*>(CreateGraphicsBackend("").get()), nullptr);
  EXPECT_TRUE(log.Messages("gfx").empty());
  EXPECT_NE(dynamic_cast<NullGraphicsBackend*>(CreateGraphicsBackend("vulkan").get()), nullptr);
  EXPECT_EQ(log.Messages("gfx").size(), 1u);
}

TEST(GraphicsBackendTest, TheActiveBackendIsNullUntilSetAndCanBePutBack) {
  EXPECT_NE(dynamic_cast<NullGraphicsBackend*>(ActiveGraphicsBackend().get()), nullptr);
  auto trace = std::make_shared<TraceGraphicsBackend>();
  auto previous = SetActiveGraphicsBackend(trace);
  EXPECT_EQ(ActiveGraphicsBackend(), trace);
  EXPECT_EQ(SetActiveGraphicsBackend(nullptr), trace);
  EXPECT_NE(dynamic_cast<NullGraphicsBackend*>(ActiveGraphicsBackend().get()), nullptr);
  SetActiveGraphicsBackend(previous);
}

TEST(GraphicsBackendTest, TraceTextIsOneBlockPerFrameAndReadsBack) {
  TraceGraphicsBackend trace;
  GraphicsEvent draw{GraphicsEvent::Kind::kDraw, "Draw", {{"type", "4"}, {"count", "3"}}, {{"vertex 0", "a=(1,2)"}}};
  trace.Submit(draw);
  trace.Submit({GraphicsEvent::Kind::kPresent, "Present", {}, {}});
  trace.EndFrame();
  trace.EndFrame();  // an empty frame still counts
  trace.Submit({GraphicsEvent::Kind::kCall, "SetIndices", {{"buffer", "0"}}, {}});
  EXPECT_EQ(trace.Frames().size(), 2u);
  EXPECT_EQ(trace.Frames()[0], "frame 1\n  Draw type=4 count=3\n    vertex 0: a=(1,2)\n  Present\n");
  EXPECT_EQ(trace.Frames()[1], "frame 2\n");
  EXPECT_EQ(trace.CurrentFrame(), "frame 3\n  SetIndices buffer=0\n");

  const auto frames = testing_support::ParseGraphicsTrace(trace.Text());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].number, 1);
  ASSERT_EQ(frames[0].events.size(), 2u);
  EXPECT_EQ(frames[0].events[0].Arg("count"), "3");
  EXPECT_EQ(frames[0].events[0].Detail("vertex 0"), "a=(1,2)");
  EXPECT_TRUE(frames[1].events.empty());
  EXPECT_EQ(frames[2].Named("SetIndices").size(), 1u);
  trace.ClearFrames();
  EXPECT_EQ(trace.Text(), "");
}

}  // namespace
}  // namespace zix::system
