#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "console/graphics/device.h"
#include "console/graphics/formats.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_slots.h"
#include "game/render/render_state_block.h"
#include "game/render/render_test_support.h"
#include "game/render/stages/render_context.h"
#include "game/render/stages/stage_object16.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

namespace gfx = console::graphics;
using Pairs = std::vector<std::pair<u32, u32>>;
using Triples = std::vector<std::tuple<u32, u32, u32>>;

// Runs the calling thread as thread slot `slot` for as long as it lives.
class AsStateSlot {
 public:
  explicit AsStateSlot(u32 slot) : worker_(OperatorNew(sizeof(EngineWorker))) {
    std::memset(guest::HostAddress(worker_), 0, sizeof(EngineWorker));
    guest::View<EngineWorker>(worker_)->workerIndex = slot;
    SetCurrentEngineThread(worker_);
  }
  ~AsStateSlot() { SetCurrentEngineThread(0); }

 private:
  u32 worker_;
};

class RenderStateFacadeTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    creation_ = trace_->Text();
    trace_->ClearFrames();
    queue_ = MakeQueue(4096);
    RenderCommandQueue::ResetLists(queue_);
    r_ = *RenderStateBlockInstance;
  }
  void TearDown() override {
    SetThreadRenderSlotB(0);
    RenderTest::TearDown();
  }

  u32 Context() const { return GetRenderContext(); }
  RenderContext* C() const { return guest::View<RenderContext>(Context()); }
  u32 Device() const { return guest::View<Renderer>(renderer_)->device; }

  // Replays what was recorded and gives the render states and sampler states the device received.
  void Replay() {
    trace_->ClearFrames();
    RenderCommandQueue::AdvanceFrame(queue_);
    RenderCommandQueue::ResetLists(queue_);
    RenderCommandQueue::Replay(queue_);
  }
  Pairs States() const {
    Pairs out;
    for (const auto& e : Events("SetRenderState")) {
      out.emplace_back(std::stoul(e.Arg("state")), std::stoul(e.Arg("value")));
    }
    return out;
  }
  Triples Samplers() const {
    Triples out;
    for (const auto& e : Events("SetSamplerState")) {
      out.emplace_back(std::stoul(e.Arg("sampler")), std::stoul(e.Arg("state")), std::stoul(e.Arg("value")));
    }
    return out;
  }
  u32 Recorded() const { return RecordList(queue_, 0)->writePosition; }

  u32 renderer_ = 0;
  u32 queue_ = 0;
  u32 r_ = 0;
  std::string creation_;
};

TEST_F(RenderStateFacadeTest, BlendModesComparisonsAndSamplerAddressingAsTheDeviceReceivesThem) {
  for (u32 mode : {1u, 2u, 3u, 4u, 0u}) SetRenderState3(r_, mode);
  Replay();
  EXPECT_EQ(States(), (Pairs{{80, 0}, {72, 6}, {76, 1}, {80, 4}, {72, 6}, {76, 1}, {80, 0}, {72, 0}, {76, 4},
                             {80, 0}, {72, 9}, {76, 0}, {80, 0}, {72, 6}, {76, 7}}));

  // Values outside a table are cached and record nothing.
  SetRenderState3(r_, 7);
  SetRenderState4(r_, 8);
  EXPECT_EQ(CallRenderContextSlot17(r_, 4), 0u);
  SetRenderVectorState(r_, 2, 3);
  EXPECT_EQ(Recorded(), 0u);
  EXPECT_EQ(GetRenderState3(r_), 7u);
  EXPECT_EQ(GetRenderState4(r_), 8u);
  EXPECT_EQ(GetRenderContextWord80(r_), 4u);
  EXPECT_EQ(GetSamplerAddressState(r_, 2), 3u);

  CallRenderContextSlot17(r_, 2);
  CallRenderContextSlot17(r_, 3);
  SetRenderState4(r_, 2);
  SetRenderVectorState(r_, 5, 7);  // taken as 2
  SetRenderVectorState(r_, 6, 6);
  SetRenderVectorState(r_, 7, 4);
  SetRenderStatePair(r_, 1, 3);
  Replay();
  EXPECT_EQ(States(), (Pairs{{44, 6}, {44, 4}, {104, 1}}));
  EXPECT_EQ(Samplers(), (Triples{{5, 0, 2}, {5, 4, 2}, {6, 0, 1}, {6, 4, 0}, {7, 0, 6}, {7, 4, 6}, {1, 16, 4},
                                 {1, 20, 4}, {1, 24, 4}}));
  EXPECT_EQ(GetSamplerAddressState(r_, 5), 2u);
  EXPECT_EQ(GetRenderContextArrayWord(r_, 1), 3u);
}

TEST_F(RenderStateFacadeTest, CullingRecordsOnEveryCallFromEnableAndWinding) {
  EXPECT_EQ(GetCullWinding(r_), 2u);
  SetRenderState8(r_, 1);
  CallRenderContextSlot21(r_, 1);
  CallRenderContextSlot21(r_, 0);
  SetRenderState8(r_, 0);
  SetRenderState8(r_, 0);
  Replay();
  EXPECT_EQ(States(), (Pairs{{56, 6}, {56, 2}, {56, 6}, {56, 0}, {56, 0}}));
}

TEST_F(RenderStateFacadeTest, AnUnchangedValueRecordsOnlyWhileTheForceWordIsSet) {
  SetRenderState6(r_, 1);
  SetRenderState7(r_, 1);
  SetRenderState2(r_, 0);
  CallRenderContextSlot10(r_, 1);
  EXPECT_EQ(Recorded(), 0u);
  C()->force = 1;
  SetRenderState6(r_, 1);
  SetRenderState7(r_, 1);
  SetRenderState2(r_, 0);
  CallRenderContextSlot10(r_, 1);
  C()->force = 0;
  // Save, set, draw, restore: two changes per state that differed.
  const u32 depth = GetRenderState6(r_), write = GetRenderState7(r_);
  SetRenderState6(r_, 0);
  SetRenderState7(r_, 0);
  SetRenderState6(r_, depth);
  SetRenderState7(r_, write);
  Replay();
  EXPECT_EQ(States(), (Pairs{{40, 1}, {48, 1}, {96, 0}, {212, 15}, {40, 0}, {48, 0}, {40, 1}, {48, 1}}));
}

TEST_F(RenderStateFacadeTest, ALockedSlotFreezesBlendingAlphaFunctionAndCulling) {
  SetThreadRenderSlotB(1);
  SetRenderState1(r_, 1);
  SetRenderState3(r_, 2);
  SetRenderState4(r_, 3);
  SetRenderState8(r_, 1);
  CallRenderContextSlot21(r_, 1);
  EXPECT_EQ(Recorded(), 0u);
  EXPECT_EQ((std::vector<u32>{GetRenderState1(r_), GetRenderState3(r_), GetRenderState4(r_), GetRenderState8(r_),
                              GetCullWinding(r_)}),
            (std::vector<u32>{0, 0, 1, 0, 2}));
  // The others go on.
  SetRenderState2(r_, 1);
  EXPECT_EQ(GetRenderState2(r_), 1u);
  SetThreadRenderSlotB(0);
  SetRenderState3(r_, 0);  // still the cached 0: nothing
  Replay();
  EXPECT_EQ(States(), (Pairs{{96, 1}}));
}

TEST_F(RenderStateFacadeTest, StencilChannelsAndRawStates) {
  SetTwoSidedStencil(r_, 1);
  CallRenderContextSlot5(r_, 1);
  SetStencilFunction(r_, 1, 5);
  SetStencilFunction(r_, 2, 8);  // cached only
  SetStencilOperations(r_, 2, 0, 2, 9);
  SetStencilReference(r_, 3);
  CallRenderContextSlot10(r_, 0);
  SetAlphaWriteEnable(r_, 0);
  SetAlphaWriteEnable(r_, 1);
  SetRawRenderState(r_, 200, 5);
  SetRawRenderState(r_, 200, 5);
  Replay();
  EXPECT_EQ(States(), (Pairs{{112, 1}, {108, 1}, {112, 1}, {128, 6}, {148, 2}, {132, 3}, {160, 3}, {212, 0}, {212, 0},
                             {212, 8}, {200, 5}, {200, 5}}));
  EXPECT_EQ(GetStencilEnable(r_), 1u);
  EXPECT_EQ(GetColourWriteEnable(r_), 0u);
  EXPECT_EQ(GetAlphaWriteEnable(r_), 1u);
  EXPECT_EQ(C()->stencilOperations[1][2], 9u);
  EXPECT_EQ(C()->stencilFunction[1], 8u);
}

TEST_F(RenderStateFacadeTest, TheRegisterSplitIsRecordedOnEveryCallAndItsResetRecordsNothing) {
  SetShaderRegisterSplit(r_, 48, 80);
  SetShaderRegisterSplit(r_, 48, 80);
  const u32 list = RecordList(queue_, 0)->base;
  for (u32 command : {list, list + 32}) {
    EXPECT_EQ((std::vector<u32>{guest::Load32(command), guest::Load32(command + 8), guest::Load32(command + 16),
                                guest::Load32(command + 20), guest::Load32(command + 24)}),
              (std::vector<u32>{60, 1, 0, 48, 80}));
  }
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  GetRenderContextWords328And332(r_, out, out + 4);
  EXPECT_EQ(guest::Load32(out), 48u);
  EXPECT_EQ(guest::Load32(out + 4), 80u);
  ResetShaderRegisterSplit(r_);
  EXPECT_EQ(Recorded(), 4u);
  RenderContext::GetSize(Context(), out, out + 4);
  EXPECT_EQ(guest::Load32(out), 64u);
  EXPECT_EQ(guest::Load32(out + 4), 64u);
  Replay();
  EXPECT_EQ(Events("ReserveAndWrite").size(), 2u);
}

TEST_F(RenderStateFacadeTest, TheBlockPutsTheDeviceIntoItsFirstStatesInOrder) {
  std::vector<std::string> steps;
  for (const auto& frame : testing_support::ParseGraphicsTrace(creation_)) {
    for (const auto& e : frame.events) {
      if (e.name == "SetRenderState") steps.push_back("state " + e.Arg("value"));
      if (e.name == "ClearFetchFilterFields") steps.push_back("fetch " + e.Arg("slot"));
      if (e.name == "ResetSamplerAddressing") steps.push_back("addressing " + e.Arg("sampler"));
      if (e.name == "ResetSamplerFiltering") steps.push_back("filtering " + e.Arg("sampler"));
    }
  }
  std::vector<std::string> expected;
  for (u32 v : {1u, 1u, 6u, 7u, 7u, 1u, 1u, 0xFFFFu}) expected.push_back("state " + std::to_string(v));
  std::vector<u32> slots = {16, 17, 18, 19};
  for (u32 s = 0; s < 22; ++s) slots.push_back(s);
  for (u32 s : slots) {
    for (const char* step : {"fetch ", "addressing ", "filtering "}) expected.push_back(step + std::to_string(s));
  }
  for (u32 v : {0u, 0u, 7u, 0u, 0u, 0u, 7u, 0u, 0u, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 1u, 1u, 3u, 15u, 1u, 0u}) {
    expected.push_back("state " + std::to_string(v));
  }
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(guest::View<RenderStateBlock>(r_)->renderer, renderer_);
  EXPECT_EQ(guest::View<Renderer>(renderer_)->renderStateBlock, r_);
}

TEST_F(RenderStateFacadeTest, TheContextsStartFromTheirDefaults) {
  for (u32 i = 0; i < 3; ++i) {
    const RenderContext* c = guest::View<RenderContext>(Renderer::GetContextByIndex(renderer_, i));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->classTable, RenderContextTable.address());
    EXPECT_EQ((std::vector<u32>{c->blendEnable, c->alphaTestEnable, c->blendMode, c->alphaFunction, c->alphaReference,
                                c->depthEnable, c->depthWrite, c->depthFunction, c->cullEnable, c->cullWinding,
                                c->stencilFunction[0], c->stencilFunction[1], c->pixelFilter[15], c->vertexFilter[0],
                                c->registerSplit[0], c->registerSplit[1]}),
              (std::vector<u32>{0, 0, 0, 1, 0, 1, 1, 6, 0, 2, 1, 1, 2, 0, 64, 64}));
    // Made before the renderer knows its mode: the size at that moment.
    EXPECT_EQ(c->viewport.width, 0);
    EXPECT_EQ(c->viewport.maxDepth, 1.0f);
  }
  EXPECT_EQ(Context(), Renderer::GetContextByIndex(renderer_, 0));
  const u32 later = RenderContext::Construct(OperatorNew(sizeof(RenderContext)));
  EXPECT_EQ(guest::View<RenderContext>(later)->viewport.width, 1280);
  EXPECT_EQ(guest::View<RenderContext>(later)->viewport.height, 720);
}

TEST_F(RenderStateFacadeTest, StateAAndTheSizePair) {
  RenderContext::SetStateA(Context(), 7);
  RenderContext::SetStateA(Context(), 7);
  RenderContext::SetStateB(Context(), 2);
  RenderContext::SetStateC(Context(), 3);
  RenderContext::SetViewport(Context(), 0, 0, 64, 64, 0.0f, 1.0f);
  RenderContext::SetScissor(Context(), 1, 2, 30, 40);
  Replay();
  EXPECT_EQ(States(), (Pairs{{132, 7}, {160, 7}, {132, 7}, {160, 7}, {304, 2}, {200, 3}}));
  gfx::DeviceViewport viewport{};
  ASSERT_TRUE(gfx::GetViewport(Device(), &viewport));
  EXPECT_EQ(viewport.width, 64u);
  EXPECT_EQ(viewport.height, 64u);
  s32 scissor[4] = {};
  ASSERT_TRUE(gfx::GetScissor(Device(), scissor));
  EXPECT_EQ((std::vector<s32>{scissor[0], scissor[1], scissor[2], scissor[3]}), (std::vector<s32>{1, 2, 30, 40}));

  SetShaderRegisterSplit(r_, 16, 112);
  RenderContext::ResetSize(Context());
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  RenderContext::GetSize(Context(), out, out + 4);
  EXPECT_EQ(guest::Load32(out), 64u);
  EXPECT_EQ(guest::Load32(out + 4), 64u);
}

TEST_F(RenderStateFacadeTest, AfterResetStatesTheDeviceHoldsWhatTheContextCaches) {
  RenderContext::ResetStates(Context());
  const u32 base = RecordList(queue_, 0)->base;
  EXPECT_EQ(Recorded(), 1u);
  EXPECT_EQ(guest::Load32(base), 65u);
  SetRenderState3(r_, 0);  // cached 0 already
  EXPECT_EQ(Recorded(), 1u);
  SetRenderVectorState(r_, 0, 0);  // cached 7: records two commands 4
  EXPECT_EQ(Recorded(), 5u);
  Replay();
  const u32 device = Device();
  const RenderContext* c = C();
  constexpr u32 kComparisons[8] = {0, 7, 1, 3, 2, 6, 4, 5};
  constexpr u32 kDepth[9] = {0, 7, 6, 4, 0, 1, 3, 2, 5};
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 60), c->blendEnable);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 96), c->alphaTestEnable);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 104), kComparisons[c->alphaFunction]);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 100), c->alphaReference);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 40), c->depthEnable);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 48), c->depthWrite);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 44), kDepth[c->depthFunction]);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 56), c->cullWinding == 1 ? 2u : 6u);
  EXPECT_EQ(c->cullEnable, 1u);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 80), 0u);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 72), 6u);
  EXPECT_EQ(gfx::GfxDevice::GetRenderState(device, 76), 7u);
  EXPECT_EQ(Samplers(), (Triples{{0, 0, 0}, {0, 4, 0}}));

  // The re-apply with the force word passes over the sampler words left at 7 and 6.
  C()->force = 1;
  RenderContext::ReapplyAll(Context());
  C()->force = 0;
  Replay();
  EXPECT_EQ(Samplers(), (Triples{{0, 0, 0}, {0, 4, 0}}));
  EXPECT_FALSE(States().empty());
}

TEST_F(RenderStateFacadeTest, TheSixteenByteStageObjectIsMadeOnlyWhenTheHeapHasRoom) {
  const u32 object = CreateRenderObject16();
  ASSERT_NE(object, 0u);
  EXPECT_EQ(guest::View<StageObject16>(object)->classTable, StageObject16Table.address());
  EXPECT_EQ(guest::View<StageObject16>(object)->lastWord, 0u);
  // Take every block the heap has left.
  for (u32 size = 1u << 30; size >= 16;) {
    if (AllocateHeapBlock(size, 1) == 0) size /= 2;
  }
  EXPECT_EQ(CreateRenderObject16(), 0u);
}

TEST_F(RenderStateFacadeTest, TheReapplySendsEveryCachedStateInItsOrderWhileForced) {
  SetRenderState3(r_, 2);
  SetRenderState4(r_, 3);
  SetRenderVectorState(r_, 0, 1);
  RenderContext::SetVertexSamplerAddressing(Context(), 1, 4);
  RenderContext::SetVertexSamplerFilter(Context(), 2, 6);  // taken as 2
  Replay();
  EXPECT_EQ(Samplers(), (Triples{{0, 0, 1}, {0, 4, 1}, {17, 0, 6}, {17, 4, 6}, {18, 16, 1}, {18, 20, 1}, {18, 24, 1}}));
  // Without the force word nothing has changed, so nothing is sent.
  RenderContext::ReapplyAll(Context());
  Replay();
  Pairs unforced = States();
  // Only the states that record on every call: culling (winding, then enable) and the stencil
  // reference.
  EXPECT_EQ(unforced, (Pairs{{56, 0}, {56, 0}, {132, 0}, {160, 0}}));
  C()->force = 1;
  RenderContext::ReapplyAll(Context());
  C()->force = 0;
  Replay();
  EXPECT_EQ(States(), (Pairs{{80, 4}, {72, 6}, {76, 1}, {60, 0}, {104, 3}, {96, 0}, {100, 0}, {56, 0}, {56, 0},
                             {108, 0}, {112, 0}, {112, 0}, {132, 0}, {160, 0}, {40, 1}, {44, 3}, {48, 1}, {212, 15}}));
  const Triples samplers = Samplers();
  // Sixteen pixel samplers with addressing and filter, then the four vertex samplers.
  ASSERT_EQ(samplers.size(), 16u * 5 + 4 * 5);
  EXPECT_EQ(samplers[0], std::make_tuple(0u, 0u, 1u));
  EXPECT_EQ(samplers[2], std::make_tuple(0u, 16u, 1u));
  EXPECT_EQ(samplers[80], std::make_tuple(16u, 0u, 0u));
  EXPECT_EQ(samplers[85 + 0], std::make_tuple(17u, 0u, 6u));
  EXPECT_EQ(samplers.back(), std::make_tuple(19u, 24u, 2u));
}

// Two recording threads, slots 0 and 1, each with its own list and context.
class RenderRecordingThreadsTest : public RenderStateFacadeTest {};

TEST_F(RenderRecordingThreadsTest, TwoSlotsRecordIntoTheirOwnListsWithTheirOwnContexts) {
  // Slot 0 records into list 0, slot 1 into list 1.
  const u32 table = OperatorNew(48);
  const u32 records[12] = {0, 0, 0, 4, 1, 0, 1, 4, 0, 1, 0xFFFFFFFFu, 0};
  for (u32 i = 0; i < 12; ++i) guest::Store32(table + 4 * i, records[i]);
  guest::View<RenderCommandQueue>(queue_)->currentShareTable = table;
  RenderCommandQueue::ResetLists(queue_);
  const u32 workerContext = Renderer::GetContextByIndex(renderer_, 2);
  std::array<u32, 4> mine{}, theirs{};
  std::thread other([&] {
    AsStateSlot slot(1);
    SetThreadDefaultRenderContext(workerContext);
    for (int i = 0; i < 50; ++i) {
      SetRenderState3(r_, 3);
      SetRenderState1(r_, 1);
      SetRenderState8(r_, 1);
      SetRenderState3(r_, 4);
    }
    guest::StackFrame frame;
    const u32 snapshot = frame.Alloc(16);
    SaveDrawStates(snapshot);
    for (u32 i = 0; i < 4; ++i) theirs[i] = guest::Load32(snapshot + 4 * i);
  });
  for (int i = 0; i < 50; ++i) {
    SetRenderState3(r_, 2);
    SetRenderState2(r_, 1);
    SetRenderState3(r_, 1);
  }
  other.join();
  guest::StackFrame frame;
  const u32 snapshot = frame.Alloc(16);
  SaveDrawStates(snapshot);
  for (u32 i = 0; i < 4; ++i) mine[i] = guest::Load32(snapshot + 4 * i);
  EXPECT_EQ(mine, (std::array<u32, 4>{1, 0, 1, 0}));
  EXPECT_EQ(theirs, (std::array<u32, 4>{4, 1, 0, 1}));
  // Slot 0: 50 x (3 + 3) + 1 commands of 2 units; slot 1: 50 x (3 + 3 + 1) + 1 + 1.
  EXPECT_EQ(RecordList(queue_, 0)->writePosition - RecordList(queue_, 0)->start, (50u * 6 + 1) * 2);
  EXPECT_EQ(RecordList(queue_, 1)->writePosition - RecordList(queue_, 1)->start, (50u * 7 + 1) * 2);
  EXPECT_EQ(guest::View<RenderContext>(workerContext)->blendMode, 4u);
  EXPECT_EQ(C()->blendMode, 1u);
}

}  // namespace
}  // namespace game
