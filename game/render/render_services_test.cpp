#include "game/render/render_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/gfxutil/effect.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/effect_pass.h"
#include "game/render/handle_table.h"
#include "game/render/locked_word_queue.h"
#include "game/render/render_object96.h"
#include "game/render/render_setup_state.h"
#include "game/render/render_test_support.h"
#include "game/render/render_thread.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/shader_library.h"
#include "game/render/standard_render_targets.h"
#include "game/render/tiled_screen_target.h"
#include "game/system/job_manager.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/effect_builder.h"

namespace game {
namespace {

namespace gfx = console::graphics;
namespace fx = console::gfxutil;

// What the start-up callback sees when it runs.
u32 callbackCalls = 0;
u32 workQueueAtCallback = 0, releaseQueueAtCallback = 0, holderAtCallback = 0;
void StartupCallbackProbe() {
  ++callbackCalls;
  workQueueAtCallback = *RenderThreadWorkQueueInstance;
  releaseQueueAtCallback = *LockedWordQueueInstance;
  holderAtCallback = *ObjectHolderInstance;
}
GUEST_FUNCTION_AUTO(StartupCallbackProbe);

// A stand-in stage manager: counts its deletions.
u32 managerDeletes = 0;
void ProbeManagerDelete(u32, u32) { ++managerDeletes; }
GUEST_FUNCTION_AUTO(ProbeManagerDelete);
GUEST_CLASS_TABLE(ProbeManagerTable, {ProbeManagerDelete});

class RenderServicesTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    trace_->ClearFrames();
    CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
    callbackCalls = 0;
    managerDeletes = 0;
  }
  Renderer* R() const { return guest::View<Renderer>(renderer_); }
  static StandardRenderTargets* T() { return guest::View<StandardRenderTargets>(*StandardRenderTargetsInstance); }
  static gfx::ResourceInfo TargetInfo(u32 i) {
    gfx::ResourceInfo info{};
    const u32 object = T()->targets[i].object;
    EXPECT_NE(object, 0u);
    EXPECT_TRUE(gfx::DescribeResource(guest::View<RenderObject96>(object)->texture2D, &info));
    return info;
  }

  u32 renderer_ = 0;
};

TEST_F(RenderServicesTest, StandardTargetsAtTheBackBufferSize) {
  ASSERT_EQ(R()->backBufferWidth, 1280u);
  CreateStandardRenderTargets();
  ASSERT_NE(*StandardRenderTargetsInstance, 0u);
  const u32 sizes[5][2] = {{1280, 720}, {320, 180}, {320, 180}, {1280, 720}, {320, 180}};
  for (u32 i = 0; i < 5; ++i) {
    const u32 object = T()->targets[i].object;
    ASSERT_NE(object, 0u);
    HandleTable::Resolve(guest::AddressOf(&T()->targets[i]));
    EXPECT_EQ(T()->targets[i].object, object);
    const auto& words = guest::View<RenderObject96>(object)->base.words;
    EXPECT_EQ(words[RenderObject96::kWidth], sizes[i][0]) << i;
    EXPECT_EQ(words[RenderObject96::kHeight], sizes[i][1]) << i;
  }
  for (const u32 i : {1u, 2u, 4u}) {
    const gfx::ResourceInfo info = TargetInfo(i);
    EXPECT_EQ(info.width, 320u);
    EXPECT_EQ(info.height, 180u);
    EXPECT_EQ(info.format, i == 4 ? StandardRenderTargets::kDepthFormat : StandardRenderTargets::kColourFormat);
  }
  EXPECT_EQ(T()->words[0], 0u);
  EXPECT_EQ(T()->words[1], 0u);
}

TEST_F(RenderServicesTest, TargetsOneAndFourFillThePresentersWords) {
  // A smaller back buffer: before the memory pools are partitioned the graphics runtime's memory
  // holds no two more screen-sized textures.
  R()->backBufferWidth = 320;
  R()->backBufferHeight = 180;
  CreateStandardRenderTargets();
  const u32 formats[5] = {StandardRenderTargets::kColourFormat, StandardRenderTargets::kColourFormat,
                          StandardRenderTargets::kColourFormat, StandardRenderTargets::kDepthFormat,
                          StandardRenderTargets::kDepthFormat};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(TargetInfo(i).format, formats[i]) << i;
  EXPECT_EQ(TargetInfo(0).width, 320u);
  EXPECT_EQ(TargetInfo(4).height, 45u);
  const auto* presenter = guest::View<TiledScreenTarget>(R()->framePresenter);
  EXPECT_EQ(presenter->beginEnabled, guest::View<RenderObject96>(T()->targets[0].object)->texture2D);
  EXPECT_EQ(presenter->resolveTexture, guest::View<RenderObject96>(T()->targets[3].object)->texture2D);
  EXPECT_NE(presenter->beginEnabled, 0u);

  // Destroy: the presenter's words cleared, the textures to the release queue, the entries gone.
  const u32 release = LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
  const u32 targets = *StandardRenderTargetsInstance;
  std::vector<u32> objects;
  for (u32 i = 0; i < 5; ++i) objects.push_back(T()->targets[i].object);
  StandardRenderTargets::Destroy(targets);
  EXPECT_EQ(presenter->beginEnabled, 0u);
  EXPECT_EQ(presenter->resolveTexture, 0u);
  EXPECT_EQ(guest::View<LockedWordQueue>(release)->listCount[2], 5u);
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(guest::View<StandardRenderTargets>(targets)->targets[i].object, 0u);
    EXPECT_EQ(guest::Load32(objects[i]), RenderObjectBaseTable.address());  // deleted
  }
  LockedWordQueue::ReleaseSingleLists(release);
}

TEST_F(RenderServicesTest, ResolveOnceRecordsCommand53UnlessSkipped) {
  const u32 queue = MakeQueue(1024);
  RenderCommandQueue::ResetLists(queue);
  const u32 object = CreateRenderObject96();
  const u32 texture = gfx::CreateTextureResource(16, 16, 1, 1, 0, StandardRenderTargets::kColourFormat, 0, 0);
  RenderObject96::Assign(object, 0, texture, 0);
  const u32 stage = OperatorNew(sizeof(ResolveOnceStage));
  std::memset(guest::HostAddress(stage), 0, sizeof(ResolveOnceStage));
  ResolveOnceStage* s = guest::View<ResolveOnceStage>(stage);
  s->handleA.object = object;
  s->handleB.object = object;
  auto written = [&] { return static_cast<u32>(RecordList(queue, 0)->writePosition); };
  const u32 start = written();

  for (const bool b : {false, true}) {
    (b ? s->skipB : s->skipA) = 1;
    const u32 before = written();
    b ? RecordResolveOnceB(stage) : RecordResolveOnceA(stage);
    EXPECT_EQ(written(), before);
    EXPECT_EQ(b ? s->skipB : s->skipA, 0u);
    b ? RecordResolveOnceB(stage) : RecordResolveOnceA(stage);
    ASSERT_EQ(written(), before + 4);
    const u32 command = RecordList(queue, 0)->base + 16 * before;
    EXPECT_EQ(guest::Load32(command), 53u);
    EXPECT_EQ(guest::Load32(command + 16), b ? 4u : 0u);
    EXPECT_EQ(guest::Load32(command + 20), 0u);
    EXPECT_EQ(guest::Load32(command + 24), texture);
    EXPECT_EQ(guest::Load32(command + 28), 0u);
    EXPECT_EQ(guest::LoadF32(command + 44), 0.0f);
  }
  EXPECT_EQ(written(), start + 8);
}

TEST_F(RenderServicesTest, CreateRenderServicesMakesTheQueuesThenCallsBackThenMakesTheHolder) {
  const u32 queue = MakeQueue(256);
  guest::View<RenderCommandQueue>(queue)->startupCallback = guest::FunctionAddress(&StartupCallbackProbe);
  CreateRenderServices(queue);
  EXPECT_EQ(callbackCalls, 1u);
  ASSERT_NE(workQueueAtCallback, 0u);
  ASSERT_NE(releaseQueueAtCallback, 0u);
  EXPECT_EQ(holderAtCallback, 0u);
  EXPECT_EQ(GetHeapBlockSize(workQueueAtCallback) >= 780u, true);
  EXPECT_EQ(sizeof(RenderThreadWorkQueue), 780u);
  EXPECT_EQ(sizeof(LockedWordQueue), 53316u);
  EXPECT_EQ(*RenderThreadWorkQueueInstance, workQueueAtCallback);
  EXPECT_EQ(*LockedWordQueueInstance, releaseQueueAtCallback);
  const u32 holder = *ObjectHolderInstance;
  ASSERT_NE(holder, 0u);
  EXPECT_EQ(guest::View<ObjectHolder>(holder)->object, 0u);
  EXPECT_EQ(guest::View<ObjectHolder>(holder)->ready, 0u);
  EXPECT_NE(*StandardRenderTargetsInstance, 0u);

  // The render-thread steps drain them.
  EXPECT_EQ(RunRenderThreadEndOfPassCalls(), 0u);
  ReleaseDeferredResources();
}

TEST_F(RenderServicesTest, WithoutACallbackOnlyTheObjectsAreMade) {
  const u32 queue = MakeQueue(256);
  CreateRenderServices(queue);
  EXPECT_EQ(callbackCalls, 0u);
  EXPECT_NE(*ObjectHolderInstance, 0u);
  // Without the queues the render-thread steps do nothing.
  *RenderThreadWorkQueueInstance = 0;
  *LockedWordQueueInstance = 0;
  EXPECT_EQ(RunRenderThreadEndOfPassCalls(), 0u);
  ReleaseDeferredResources();
}

TEST_F(RenderServicesTest, HolderReleaseDeletesTheManager) {
  const u32 holder = ObjectHolder::Construct(OperatorNew(sizeof(ObjectHolder)));
  ObjectHolder* h = guest::View<ObjectHolder>(holder);
  h->ready = 1;
  ObjectHolder::Release(holder);
  EXPECT_EQ(h->ready, 0u);
  EXPECT_EQ(managerDeletes, 0u);
  const u32 manager = OperatorNew(16);
  guest::Store32(manager, ProbeManagerTable.address());
  h->object = manager;
  h->ready = 1;
  ObjectHolder::Release(holder);
  EXPECT_EQ(managerDeletes, 1u);
  EXPECT_EQ(h->object, 0u);
}

TEST_F(RenderServicesTest, JobWorkersRecordWithTheirOwnContextsAndSlotOneRefreshesItsBlock) {
  CreateSceneRenderSetup(2);
  const u32 setup = *RenderSetupStateInstance;
  ASSERT_NE(setup, 0u);
  const u32 blocks = guest::View<RenderSetupState>(setup)->blocks;
  auto block = [&](u32 i) { return guest::View<RenderSetupBlock>(blocks + i * sizeof(RenderSetupBlock)); };
  const u32 previousContext = GetRenderContext();
  const u32 workers[2] = {OperatorNew(sizeof(EngineWorker)), OperatorNew(sizeof(EngineWorker))};
  for (u32 i = 0; i < 2; ++i) {
    std::memset(guest::HostAddress(workers[i]), 0, sizeof(EngineWorker));
    guest::View<EngineWorker>(workers[i])->workerIndex = i;
  }
  JobWorkerRenderStart(workers[0]);
  EXPECT_EQ(GetRenderContext(), Renderer::GetContextByIndex(renderer_, 1));
  JobWorkerRenderStart(workers[1]);
  EXPECT_EQ(GetRenderContext(), Renderer::GetContextByIndex(renderer_, 2));
  EXPECT_NE(Renderer::GetContextByIndex(renderer_, 1), Renderer::GetContextByIndex(renderer_, 2));
  SetThreadDefaultRenderContext(previousContext);

  block(0)->counter = 77;
  block(0)->word7 = 5;
  block(1)->counter = 1;
  block(1)->word7 = 9;
  JobWorkerRenderFrame(workers[0]);
  EXPECT_EQ(block(1)->counter, 1u);
  EXPECT_EQ(block(0)->counter, 77u);
  JobWorkerRenderFrame(workers[1]);
  EXPECT_EQ(block(1)->counter, 77u);
  EXPECT_EQ(block(1)->word7, 9u);
}

TEST_F(RenderServicesTest, AModeChangeWithAReadyHolderCompletesOnTheThirdPresent) {
  const u32 queue = MakeQueue(256);
  CreateRenderServices(queue);
  const u32 holder = *ObjectHolderInstance;
  const u32 manager = OperatorNew(16);
  guest::Store32(manager, ProbeManagerTable.address());
  guest::Store32(manager + 8, 1);
  guest::View<ObjectHolder>(holder)->object = manager;
  guest::View<ObjectHolder>(holder)->ready = 1;
  const u32 oldTargets = *StandardRenderTargetsInstance;
  Renderer::RequestMode(renderer_, 0);
  Renderer::Present(renderer_);
  EXPECT_EQ(Renderer::GetCurrentMode(renderer_), 5u);
  EXPECT_EQ(Renderer::IsModeChangeInProgress(renderer_), 1u);
  EXPECT_EQ(guest::Load32(manager + 8), 0u);  // word 2 of the held object
  Renderer::Present(renderer_);
  EXPECT_EQ(Renderer::GetCurrentMode(renderer_), 5u);
  EXPECT_EQ(managerDeletes, 0u);
  Renderer::Present(renderer_);
  EXPECT_EQ(Renderer::GetCurrentMode(renderer_), 0u);
  EXPECT_EQ(Renderer::IsModeChangeInProgress(renderer_), 0u);
  EXPECT_EQ(managerDeletes, 1u);
  EXPECT_EQ(guest::View<ObjectHolder>(holder)->ready, 0u);
  // The targets were made again at the new size.
  ASSERT_NE(*StandardRenderTargetsInstance, 0u);
  EXPECT_EQ(TargetInfo(0).width, 640u);
  EXPECT_EQ(TargetInfo(1).width, 160u);
  EXPECT_EQ(TargetInfo(2).height, 120u);
  (void)oldTargets;
}

TEST_F(RenderServicesTest, AModeChangeWithoutAReadyHolderIsImmediate) {
  const u32 queue = MakeQueue(256);
  CreateRenderServices(queue);
  Renderer::RequestMode(renderer_, 0);
  Renderer::Present(renderer_);
  EXPECT_EQ(Renderer::GetCurrentMode(renderer_), 0u);
  EXPECT_EQ(TargetInfo(3).width, 640u);
}

// --- the effect commands' replay ---

class EffectCommandReplayTest : public RenderServicesTest {
 protected:
  void SetUp() override {
    RenderServicesTest::SetUp();
    guest::StackFrame frame;
    const std::vector<u8> data = fx::testdata::BuildEffect(fx::testdata::SampleEffectDescription());
    const u32 block = OperatorNewArray(static_cast<u32>(data.size()));
    std::memcpy(guest::HostAddress(block), data.data(), data.size());
    const u32 word = frame.Alloc(4);
    fx::Effect_CreateFromMemory(Renderer::GetDevice(renderer_), block, static_cast<u32>(data.size()), 0, word);
    effect_ = guest::Load32(word);
    record_ = OperatorNew(sizeof(NamedEffectRecord));
    std::memset(guest::HostAddress(record_), 0, sizeof(NamedEffectRecord));
    BuildParameterMap(record_, effect_);
  }
  void TearDown() override {
    fx::Effect_Release(effect_);
    RenderServicesTest::TearDown();
  }
  // A command of `units` 16-byte units with the given words from word 0.
  static u32 Command(u32 units, const std::vector<u32>& words) {
    const u32 command = OperatorNewArray(16 * units);
    std::memset(guest::HostAddress(command), 0, 16 * units);
    for (size_t i = 0; i < words.size(); ++i) guest::Store32(command + 4 * static_cast<u32>(i), words[i]);
    return command;
  }
  fx::EffectHeader* E() const { return guest::View<fx::EffectHeader>(effect_); }
  u32 effect_ = 0, record_ = 0;
};

TEST_F(EffectCommandReplayTest, CommandsSixToElevenReachTheEffect) {
  // 6: by index, words a (technique), c (commit), b (pass).
  RunRenderCommand(0, Command(3, {6, 0, 2, 0, 0x00050001, record_, 1, 0, 0}));
  EXPECT_EQ(E()->currentTechniqueHandle, (1u << 18) | 0x3FFFC);
  EXPECT_EQ(E()->currentPass, guest::Load32(guest::Load32(E()->techniqueTable + 4) + 16));
  // 9: end of pass.
  RunRenderCommand(0, Command(2, {9, 0, 1, 0, 0x00050001, record_}));
  EXPECT_EQ(E()->currentPass, 0u);
  EXPECT_EQ(E()->currentTechniqueHandle, 0u);

  // 8: by name, words c, b, a.
  const u32 name = OperatorNew(8);
  std::memcpy(guest::HostAddress(name), "Main\0", 5);
  RunRenderCommand(0, Command(3, {8, 0, 2, 0, 0x00050001, record_, 0, 1, name}));
  EXPECT_EQ(E()->currentTechniqueHandle, (0u << 18) | 0x3FFFC);
  EXPECT_EQ(E()->currentPass, guest::Load32(guest::Load32(E()->techniqueTable) + 16 + 4));
  RunRenderCommand(0, Command(2, {9, 0, 1, 0, 0x00050001, record_}));

  // 7: the technique name in the payload from word 4, then record, commit, pass in words 9-11.
  const u32 seven = Command(3, {7, 0, 2, 0, 0, 0, 0, 0, 0, record_, 0, 0});
  std::memcpy(guest::HostAddress(seven + 16), "Shadow", 7);
  RunRenderCommand(0, seven);
  EXPECT_EQ(E()->currentTechnique, guest::Load32(E()->techniqueTable + 4));
  RunRenderCommand(0, Command(2, {9, 0, 1, 0, 0x00050001, record_}));

  // 11: a vector by name text; 10: the commit sends it.
  const u32 text = OperatorNew(8);
  std::memcpy(guest::HostAddress(text), "Tint\0", 5);
  const u32 eleven = Command(3, {11, 0, 2, 0, 0, record_, text, 0});
  for (u32 i = 0; i < 4; ++i) guest::StoreF32(eleven + 32 + 4 * i, 0.25f * static_cast<f32>(i + 1));
  RunRenderCommand(0, eleven);
  trace_->ClearFrames();
  RunRenderCommand(0, Command(2, {10, 0, 1, 0, 0, record_}));
  f32 value[4] = {};
  ASSERT_TRUE(gfx::GetPixelFloatConstant(Renderer::GetDevice(renderer_), 2, value));
  EXPECT_EQ(value[3], 1.0f);

  // A command whose handle held no object runs nothing.
  for (const u32 id : {6u, 8u, 9u, 10u, 11u}) RunRenderCommand(0, Command(3, {id, 0, 2, 0, 0, 0}));
  RunRenderCommand(0, Command(3, {7, 0, 2, 0}));
}

}  // namespace
}  // namespace game
