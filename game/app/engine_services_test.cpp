#include "game/app/engine_services.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/sysapi/threads.h"
#include "console/sysapi/time.h"
#include "console/graphics/resource.h"
#include "console/sysapi/video.h"
#include "game/app/game_instance.h"
#include "game/app/memory_test_support.h"
#include "game/app/startup_creators.h"
#include "game/audio/glms_manager.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/object_registry.h"
#include "game/core/random.h"
#include "game/entity/play_state.h"
#include "game/render/entry_record.h"
#include "game/render/display_modes.h"
#include "game/render/handle_table.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_object96.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "game/render/sort_thread.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using EngineServicesTest = testing_support::ConsoleMemoryTest;

u32 TimeRecord(guest::StackFrame& frame, u16 hour, u16 minute, u16 second, u16 milliseconds) {
  const u32 record = frame.Alloc(sizeof(console::sysapi::SystemTime));
  auto* t = guest::View<console::sysapi::SystemTime>(record);
  t->hour = hour;
  t->minute = minute;
  t->second = second;
  t->milliseconds = milliseconds;
  return record;
}

TEST_F(EngineServicesTest, SeedsComeFromTheTimeOfDayWithMillisecondsOverlappingTheSeconds) {
  guest::StackFrame frame;
  EXPECT_EQ(TimeOfDaySeed(TimeRecord(frame, 12, 0, 0, 255)), (12u << 24) | 255u);
  EXPECT_EQ(TimeOfDaySeed(TimeRecord(frame, 12, 0, 0, 512)), (12u << 24) | 512u);
  EXPECT_EQ(TimeOfDaySeed(TimeRecord(frame, 23, 59, 59, 999)), (23u << 24) | (59u << 16) | (59u << 8) | 999u);

  // At .512 the byte cursor and the reseed take 512 & 0xFF = 0: the generator is that of seed 0.
  SeedFromTimeOfDay(TimeRecord(frame, 12, 0, 0, 512));
  EXPECT_EQ(*RandomByteCursor, 0u);
  const u32 afterStart = GenerateRandomUInt32();
  SeedRandom(0);
  EXPECT_EQ(GenerateRandomUInt32(), afterStart);
  SeedFromTimeOfDay(TimeRecord(frame, 12, 0, 0, 255));
  EXPECT_EQ(*RandomByteCursor, 255u);
  ShutdownRandom();
}

TEST_F(EngineServicesTest, TheVideoModeRecordFollowsTheDisplay) {
  struct Case {
    const char* name;
    u32 height, interlaced, wide, hiDef, standard;
    u32 flags, wideWord, sdWord;
  };
  const Case cases[] = {
      {"1080i", 1080, 1, 1, 1, console::sysapi::kVideoStandardNtscM, 32, 1, 0},
      {"1080p", 1080, 0, 1, 1, console::sysapi::kVideoStandardNtscM, 64, 1, 0},
      {"720p", 720, 0, 1, 1, console::sysapi::kVideoStandardNtscM, 64, 1, 0},
      {"720p reported narrow", 720, 0, 0, 0, console::sysapi::kVideoStandardNtscM, 64, 1, 1},
      {"PAL 576i", 576, 1, 0, 0, console::sysapi::kVideoStandardPal, 4, 0, 1},
      {"PAL 576p", 576, 0, 0, 0, console::sysapi::kVideoStandardPal, 2, 0, 1},
      {"NTSC 480i 4:3", 480, 1, 0, 0, console::sysapi::kVideoStandardNtscM, 2, 0, 1},
      {"NTSC 480i wide", 480, 1, 1, 0, console::sysapi::kVideoStandardNtscM, 2, 1, 0},
  };
  guest::StackFrame frame;
  const u32 mode = frame.Alloc(sizeof(console::sysapi::VideoMode));
  const u32 record = frame.Alloc(sizeof(VideoModeRecord));
  for (const Case& c : cases) {
    std::memset(guest::HostAddress(mode), 0, sizeof(console::sysapi::VideoMode));
    auto* m = guest::View<console::sysapi::VideoMode>(mode);
    m->displayHeight = c.height;
    m->isInterlaced = c.interlaced;
    m->isWideScreen = c.wide;
    m->isHiDef = c.hiDef;
    m->videoStandard = c.standard;
    BuildVideoModeRecord(mode, record);
    const VideoModeRecord* r = guest::View<VideoModeRecord>(record);
    EXPECT_EQ(r->modeFlags, c.flags) << c.name;
    EXPECT_EQ(r->wide, c.wideWord) << c.name;
    EXPECT_EQ(r->standardDefinition43, c.sdWord) << c.name;
    EXPECT_EQ(r->refreshRate, 60u) << c.name;
    EXPECT_EQ(r->word4, 70u) << c.name;
    EXPECT_EQ(r->word6, 1u) << c.name;
  }
  // The stand-in's display.
  console::sysapi::XGetVideoMode(mode);
  BuildVideoModeRecord(mode, record);
  EXPECT_EQ(guest::View<VideoModeRecord>(record)->modeFlags, 64u);
  EXPECT_EQ(guest::View<VideoModeRecord>(record)->wide, 1u);
}

// The video and renderer step ends by making the sound manager, a registry listener: the registry
// is there, as in the game, and deletes the manager with its listeners at the end.
class EngineServicesMemoryTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    CreateObjectRegistry(16);
  }
  void TearDown() override {
    DestroyObjectRegistry();
    EXPECT_EQ(GetGlmsManager(), 0u);
    GameMemoryTest::TearDown();
  }
};

TEST_F(EngineServicesMemoryTest, TheRenderQueueTakesHeap2sLargestBlockAndTheRenderThreadsDescriptor) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(2, statistics);
  const u32 largest = guest::View<HeapStatistics>(statistics)->largestFreeBytes & 0xFFF00000u;

  InitVideoAndRenderer();
  ASSERT_NE(GetGlmsManager(), 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(GetGlmsManager()), static_cast<s32>(kSoundManagerHeap));
  const u32 queue = *RenderCommandQueueInstance;
  ASSERT_NE(queue, 0u);
  const RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue);
  EXPECT_EQ(q->tripleBuffer, 0u);
  EXPECT_EQ(q->heapIndex, 2u);
  EXPECT_EQ(q->listCount, 11u);
  EXPECT_EQ(q->slotCount, 2u);
  EXPECT_EQ(q->unitsPerBuffer, largest / 32);
  EXPECT_EQ(q->ownerThread, u64{console::sysapi::GetCurrentThreadId()});
  EXPECT_EQ(q->startupCallback, guest::FunctionAddress(&ResolveStaticRenderHandles));
  EXPECT_EQ(q->recordIndex, 0u);
  EXPECT_EQ(q->replayIndex, 1u);
  EXPECT_EQ(q->unitsPerWeight, 640u);
  EXPECT_NE(q->thread.handle, 0u);  // the render thread, suspended
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_NE(q->frameBuffers[i], 0u) << i;
    EXPECT_EQ(q->frameBuffers[i] % 0x10000, 0u) << i;
  }
  EXPECT_EQ(q->frameBuffers[2], 0u);
  EXPECT_EQ(guest::Load32(q->slotLists), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Load32(q->recordLists - 4), 11u);

  // Without a share table only slot 0 runs phases, and there is no table to hand out.
  EXPECT_EQ(RenderCommandQueue::GetShareTable(queue), 0u);
  EXPECT_EQ(RenderCommandQueue::EnterPhase(0, 0), 1u);
  EXPECT_EQ(RenderCommandQueue::EnterPhase(7, 0), 1u);
  EXPECT_EQ(RenderCommandQueue::EnterPhase(0, 1), 0u);
  EXPECT_EQ(RenderCommandQueue::EndListIfNextPhaseForeign(0, 0), 0u);
  RenderCommandQueue::SetNextShareTable(queue, 0x1000);
  EXPECT_EQ(RenderCommandQueue::GetShareTable(queue), 0x1000u);
  RenderCommandQueue::SetNextShareTable(queue, 0);

  // The display record came from the video mode, then the renderer, held by this thread, and the
  // sort thread with its 32 client slots, suspended.
  EXPECT_EQ(*DisplayRecordInitialised, 1u);
  EXPECT_EQ(DisplayRecordData->outputFlags, 64u);
  EXPECT_EQ(DisplayRecordData->refreshRate, 60u);
  EXPECT_EQ(DisplayRecordData->outputWidth, 1280u);
  const u32 renderer = *RendererInstance;
  ASSERT_NE(renderer, 0u);
  EXPECT_EQ(guest::View<Renderer>(renderer)->ownerThread, u64{console::sysapi::GetCurrentThreadId()});
  const u32 sort = *SortThreadInstance;
  ASSERT_NE(sort, 0u);
  EXPECT_EQ(guest::View<SortThread>(sort)->slotCount, 32u);
  EXPECT_NE(guest::View<SortThread>(sort)->thread.handle, 0u);
  Renderer::Unlock(renderer);

  // The threads never started: resuming them for the teardown is the kernel fixture's job.
  ShutdownRenderer();
  EXPECT_EQ(*RenderCommandQueueInstance, 0u);
  EXPECT_EQ(*SortThreadInstance, 0u);
  EXPECT_EQ(*RendererInstance, renderer);  // the renderer lives on
}

// The render services' start-up makes the axis blur's target at the back buffer's size; the render
// side's shutdown releases its surface and its texture and clears the word.
TEST_F(EngineServicesMemoryTest, TheBlursTargetComesWithTheRenderSideAndGoesWithIt) {
  namespace gfx = console::graphics;
  ASSERT_EQ(*IntermediateTargetInstance, 0u);
  InitVideoAndRenderer();
  const u32 target = *IntermediateTargetInstance;
  ASSERT_NE(target, 0u);
  const IntermediateTarget* t = guest::View<IntermediateTarget>(target);
  const Renderer* r = guest::View<Renderer>(*RendererInstance);
  EXPECT_EQ(static_cast<u32>(t->width.get()), r->backBufferWidth.get());
  EXPECT_EQ(static_cast<u32>(t->height.get()), r->backBufferHeight.get());
  EXPECT_EQ(t->width, 1280);
  EXPECT_EQ(t->height, 720);
  EXPECT_EQ(t->savedSurface, 0u);
  const u32 surface = t->surface;
  gfx::ResourceInfo info{};
  ASSERT_TRUE(gfx::DescribeResource(surface, &info));
  EXPECT_TRUE(gfx::IsLiveResource(surface, gfx::ResourceKind::kSurface));
  EXPECT_EQ(info.width, 1280u);
  EXPECT_EQ(info.height, 720u);
  // The texture that the resolve fills: a texture object of the render-object table, the same size.
  guest::StackFrame frame;
  const u32 handle = frame.Alloc(sizeof(Handle));
  std::memcpy(guest::HostAddress(handle), &t->texture, sizeof(Handle));
  HandleTable::Resolve(handle);
  const u32 object = guest::View<Handle>(handle)->object;
  ASSERT_NE(object, 0u);
  const u32 texture = RenderObject96::GetTexture(object);
  ASSERT_TRUE(gfx::IsLiveResource(texture, gfx::ResourceKind::kTexture));
  ASSERT_TRUE(gfx::DescribeResource(texture, &info));
  EXPECT_EQ(info.width, 1280u);
  EXPECT_EQ(info.height, 720u);
  // A second start-up step keeps the target it has.
  ResolveStaticRenderHandles();
  EXPECT_EQ(*IntermediateTargetInstance, target);

  Renderer::Unlock(*RendererInstance);
  ShutdownRenderer();
  EXPECT_EQ(*IntermediateTargetInstance, 0u);
  EXPECT_FALSE(gfx::IsLiveResource(surface, gfx::ResourceKind::kSurface));
  EXPECT_FALSE(gfx::IsLiveResource(texture, gfx::ResourceKind::kTexture));
}

TEST_F(EngineServicesMemoryTest, GameRecordDefaults) {
  CreateGameInstance();
  ASSERT_NE(GetGameInstance(), 0u);
  InitGameRecordDefaults();
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->id, 10002u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(1))->id, 10102u);
  for (s32 i = 2; i < 33; ++i) EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(i))->id, 51200u) << i;
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->byteH, 0u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(1))->byteH, 1u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(0))->byteI, 0u);
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(1))->byteI, 1u);
  const GlobalGameRecord* global = guest::View<GlobalGameRecord>(GetGlobalGameRecord());
  EXPECT_EQ(guest::Load32(GetGlobalGameRecord() + 660), 1u);
  EXPECT_EQ(global->drawTableIndex, 1u);
  EXPECT_EQ(global->optionRecord[44], 1u);
  for (u32 i = 31; i <= 37; ++i) EXPECT_EQ(global->optionRecord[i], 2u) << i;
  EXPECT_EQ(global->optionRecord[67], 1u);
  // The rest are the settings defaults.
  EXPECT_EQ(global->optionRecord[30], 1u);
  EXPECT_EQ(global->optionRecord[38], 0u);
  EXPECT_EQ(global->optionRecord[22], 88u);
  EXPECT_EQ(global->optionRecord[72], 5u);
  DestroyGameInstance();
}

}  // namespace
}  // namespace game
