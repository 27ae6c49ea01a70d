#include "game/app/engine_services.h"

#include <cstddef>
#include <cstring>

#include "console/crt/random.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/time.h"
#include "console/sysapi/video.h"
#include "game/app/content_service.h"
#include "game/app/game_threads.h"
#include "game/app/launch_data.h"
#include "game/app/startup_creators.h"
#include "game/app/startup_objects.h"
#include "game/audio/glms_manager.h"
#include "game/core/allocation.h"
#include "game/core/global_table_holder.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/localized_string_table.h"
#include "game/core/object_registry.h"
#include "game/core/random.h"
#include "game/core/record_directory.h"
#include "game/core/record_table116.h"
#include "game/core/region_settings.h"
#include "game/core/sine_table.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/play_state.h"
#include "game/framework/setup/build_record_table.h"
#include "game/framework/setup/slot_setup.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/display_modes.h"
#include "game/render/handle_table.h"
#include "game/render/intermediate_target.h"
#include "game/render/locked_word_queue.h"
#include "game/render/model_instance.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_services.h"
#include "game/render/render_setup_state.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/renderer.h"
#include "game/save/save_data_worker.h"
#include "game/render/sort_thread.h"
#include "game/system/io_services.h"
#include "game/system/job_manager.h"
#include "game/system/language_table.h"
#include "game/system/vibration_player.h"
#include "game/system/work_queue.h"
#include "game/render/startup/startup_render_object.h"
#include "game/screens/startup/common_resource_loader.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace {

// Object registry: listeners, then update categories and capacity, draw categories and capacity,
// and the serial list's capacity.
constexpr u32 kRegistryListenerCapacity = 32;
constexpr u32 kRegistryUpdateCategories = 31;
constexpr u32 kRegistryDrawCategories = 93;
constexpr u32 kRegistryUpdateCapacity = 256;
constexpr u32 kRegistryDrawCapacity = 128;
constexpr u32 kRegistrySerialCapacity = 256;

// The I/O layer's settings: its directory buffer in heap 0, 128 requests, archive data from sector 8,
// immediate file operations; a result cache of 64 entries in heap 16.
constexpr u32 kIoBufferSize = 180224;
constexpr u32 kIoUnusedWord = 512;
constexpr u32 kIoRequestCount = 128;
constexpr u32 kIoBaseSectorOffset = 8;
constexpr u32 kIoCacheRecords = 64;
constexpr s32 kIoCacheHeap = 16;

constexpr u32 kLanguageListCapacity = 9;

// The render command queue: double-buffered, its buffers in heap 2, 11 lists, 2 recording slots.
constexpr u32 kRenderQueueHeap = 2;
constexpr u32 kRenderQueueLists = 11;
constexpr u32 kRenderQueueSlots = 2;
constexpr u32 kWholeMiBMask = 0xFFF00000;
// The sort thread's client slots; the middle word of its constructor is not used.
constexpr u32 kSortThreadSlots = 32;
// One set-up block per recording thread slot.
constexpr u32 kRenderSetupBlocks = 2;
constexpr u32 kSortThreadUnusedWord = 0x20000;

}  // namespace

u32 TimeOfDaySeed(u32 systemTime) {
  const console::sysapi::SystemTime* t = guest::View<console::sysapi::SystemTime>(systemTime);
  return (static_cast<u32>(t->hour) << 24) | (static_cast<u32>(t->minute) << 16) |
         (static_cast<u32>(t->second) << 8) | static_cast<u32>(t->milliseconds);
}

void SeedFromTimeOfDay(u32 systemTime) {
  const u32 seed = TimeOfDaySeed(systemTime);
  const u32 milliseconds = guest::View<console::sysapi::SystemTime>(systemTime)->milliseconds;
  InitRandom(seed, console::sysapi::GetCurrentThreadId());
  *RandomByteCursor = static_cast<u8>(milliseconds & 0xFF);
  SeedRandom(milliseconds & 0xFF);
  console::crt::srand(milliseconds);
  zix::AppLog().debug("Engine services: random seeds {:08X} and {}", seed, milliseconds & 0xFF);
}

void BuildVideoModeRecord(u32 videoMode, u32 record) {
  const console::sysapi::VideoMode* m = guest::View<console::sysapi::VideoMode>(videoMode);
  const u32 height = m->displayHeight;
  const bool interlaced = m->isInterlaced != 0;
  const bool wideOrHd = m->isWideScreen != 0 || m->isHiDef != 0;
  u32 flags = 2;
  if (interlaced && height > 1079) {
    flags = 32;
  } else if (height >= 720) {
    flags = 64;
  } else if (m->videoStandard == console::sysapi::kVideoStandardPal && height == 576 && interlaced) {
    flags = 4;
  }
  VideoModeRecord* r = guest::View<VideoModeRecord>(record);
  r->modeFlags = flags;
  r->wide = (wideOrHd || flags == 32 || flags == 64) ? 1 : 0;
  r->refreshRate = 60;
  r->word3 = 0;
  r->word4 = 70;
  r->standardDefinition43 = wideOrHd ? 0 : 1;
  r->word6 = 1;
  r->word7 = 0;
}

void InitSystemServices() {
  ThreadHeapScope heap(0);
  InitEngineServices();
  InitVideoAndRenderer();
  CreateStartupSingletons();
}

void InitEngineServices() {
  {
    guest::StackFrame frame;
    const u32 now = frame.Alloc(sizeof(console::sysapi::SystemTime));
    console::sysapi::GetLocalTime(now);
    SeedFromTimeOfDay(now);
  }

  {
    guest::StackFrame frame;
    const u32 buffer = RequireStartupObject(AllocateHeapBlock(kIoBufferSize, 0), "I/O buffer");
    const u32 config = frame.Alloc(sizeof(IoServiceConfig));
    IoServiceConfig* c = guest::View<IoServiceConfig>(config);
    c->unused = kIoUnusedWord;
    c->requestCount = kIoRequestCount;
    c->directoryBufferSize = kIoBufferSize;
    c->directoryBuffer = buffer;
    c->baseSectorOffset = kIoBaseSectorOffset;
    c->bufferSupplied = 1;
    c->useFileThread = 0;
    const u32 cacheConfig = frame.Alloc(sizeof(IoCacheConfig));
    IoCacheConfig* cache = guest::View<IoCacheConfig>(cacheConfig);
    cache->recordCount = kIoCacheRecords;
    cache->ioHeap = kIoCacheHeap;
    cache->enabled = 1;
    cache->carried = 0;
    InitIoServices(config, cacheConfig);
    zix::AppLog().debug("Engine services: I/O services");
  }

  CreateObjectRegistry(kRegistryListenerCapacity);
  RequireStartupObject(*ObjectRegistryInstance, "object registry");
  SetRegistryDrawArgument(0);
  ConfigureObjectRegistry(kRegistryUpdateCategories, kRegistryDrawCategories, kRegistryUpdateCapacity,
                          kRegistryDrawCapacity, kRegistrySerialCapacity);
  zix::AppLog().debug("Engine services: object registry");

  const u32 queue = RequireStartupObject(AllocateStartupBlockInHeap0(sizeof(WorkQueue)), "deferred job queue");
  WorkQueue::Construct(queue, GetThreadHeapIndex());
  zix::AppLog().debug("Engine services: deferred job queue");

  BuildSineTable();
  zix::AppLog().debug("Engine services: sine table");

  InitScreenInput();
  zix::AppLog().debug("Engine services: screen input (InitScreenInput)");

  const u32 vibration = RequireStartupObject(AllocateStartupBlock(sizeof(VibrationPlayer)), "vibration player");
  VibrationPlayer::Construct(vibration);
  for (u32 slot = 0; slot < kVibrationSlots; ++slot) SetSystemSlotWord(slot, 1);
  zix::AppLog().debug("Engine services: vibration player");

  ScreenTransform::Construct(RequireStartupObject(AllocateStartupBlock(sizeof(ScreenTransform)), "screen transform"));
  zix::AppLog().debug("Engine services: screen transform");

  {
    guest::StackFrame frame;
    const u32 list = frame.Alloc(4 * kLanguageListCapacity);
    const u32 count = frame.Alloc(4);
    std::memset(guest::HostAddress(list), 0, 4 * kLanguageListCapacity);
    guest::Store32(count, 0);
    if (const u32 region = GetRegionSettings()) {
      guest::CallVirtual<void>(region, RegionSettingsBase::kGetCodeListSlot, list, kLanguageListCapacity, count);
    }
    const u32 table = RequireStartupObject(AllocateStartupBlock(sizeof(LanguageTable)), "language table");
    InitLanguageTable(table, list, guest::Load32(count));
    zix::AppLog().debug("Engine services: language table of {} languages", guest::Load32(count));
  }

  RequireStartupObject(CreateJobManager(kJobWorkerCount, guest::FunctionAddress(&RenderCommandQueue::EnterPhase),
                                        guest::FunctionAddress(&RenderCommandQueue::EndListIfNextPhaseForeign), 1),
                       "job manager");
  zix::AppLog().debug("Engine services: job manager");
}

void InitVideoAndRenderer() {
  {
    guest::StackFrame frame;
    const u32 mode = frame.Alloc(sizeof(console::sysapi::VideoMode));
    const u32 record = frame.Alloc(sizeof(VideoModeRecord));
    console::sysapi::XGetVideoMode(mode);
    BuildVideoModeRecord(mode, record);
    const VideoModeRecord* r = guest::View<VideoModeRecord>(record);
    zix::AppLog().debug("Video: {}x{}, mode flags {}, wide {}, {} Hz",
                        static_cast<u32>(guest::View<console::sysapi::VideoMode>(mode)->displayWidth),
                        static_cast<u32>(guest::View<console::sysapi::VideoMode>(mode)->displayHeight),
                        static_cast<u32>(r->modeFlags), static_cast<u32>(r->wide), static_cast<u32>(r->refreshRate));
    InitDisplayRecord(record);
    zix::AppLog().debug("Video: display record, output {}x{}", static_cast<u32>(DisplayRecordData->outputWidth),
                        static_cast<u32>(DisplayRecordData->outputHeight));
  }

  CreateRenderObjectTable(RequireStartupObject(AllocateStartupBlock(sizeof(HandleTable)), "render-object table"), 0,
                          kRenderObjectTableCount, 0);
  CreateSecondRenderTable(RequireStartupObject(AllocateStartupBlock(sizeof(HandleTable)), "second render table"), 0,
                          kSecondRenderTableCount, 0);
  CreateNamedEffectTable(RequireStartupObject(AllocateStartupBlock(sizeof(HandleTable)), "named-effect table"), 0,
                         kNamedEffectTableCount, 0);
  zix::AppLog().debug("Render: handle tables");

  u32 largest = 0;
  {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    std::memset(guest::HostAddress(statistics), 0, sizeof(HeapStatistics));
    GetHeapStatistics(kRenderQueueHeap, statistics);
    largest = guest::View<HeapStatistics>(statistics)->largestFreeBytes & kWholeMiBMask;
  }
  const u32 queue = RequireStartupObject(AllocateStartupBlock(sizeof(RenderCommandQueue)), "render command queue");
  RenderCommandQueue::Construct(queue, 0, kRenderQueueHeap, kRenderQueueLists, kRenderQueueSlots, largest / 32,
                                console::sysapi::GetCurrentThreadId(), guest::FunctionAddress(&ResolveStaticRenderHandles),
                                ThreadDescriptorAddress(kRenderThreadDescriptor));
  zix::AppLog().debug("Render: command queue of {} units per buffer, render thread {}", largest / 32,
                      static_cast<u32>(guest::View<RenderCommandQueue>(queue)->thread.threadId));

  RequireStartupObject(CreateRenderer(), "renderer");
  zix::AppLog().debug("Render: renderer");

  CreateRenderServices(queue);
  zix::AppLog().debug("Render: render services");

  const u32 sort = RequireStartupObject(AllocateStartupBlock(sizeof(SortThread)), "sort thread");
  SortThread::Construct(sort, kSortThreadSlots, kSortThreadUnusedWord, ThreadDescriptorAddress(kSortThreadDescriptor));
  zix::AppLog().debug("Render: sort thread");

  CreateSceneRenderSetup(kRenderSetupBlocks);
  zix::AppLog().debug("Render: set-up state");

  CreateGlmsManager(kSoundManagerHeap);
  zix::AppLog().debug("Audio: sound manager {}", GetGlmsManager() != 0 ? "created" : "not created");
}

void ResolveStaticRenderHandles() {
  // The render side's subsystems run their start-up steps and bind their static handles here as
  // they arrive; the render services' come before the model declarations.
  ResolveSharedRenderResources();
  CreateIntermediateTarget();
  ResolveModelVertexDeclarations();
}

void ShutdownSubsystems() {
  ShutdownEngineServices();
  ShutdownRenderer();
  ShutdownGameServices();
}

void ShutdownEngineServices() {
  if (const u32 record = *CurrentScreenTransform) {
    ScreenTransform::Destruct(record);
    FreeHeapBlock(record, kHeapBlockObject);
    *CurrentScreenTransform = 0;
  }
  DestroyGlobalTable16Holder();
  if (const u32 manager = *JobManagerInstance) {
    guest::CallVirtual<void>(manager, 0, 1u);
    *JobManagerInstance = 0;
  }
  DestroyObjectRegistry();
  if (const u32 queue = *WorkQueueInstance) {
    WorkQueue::Destruct(queue);
    FreeHeapBlock(queue, 1);
  }
  ShutdownIoServices();
  ShutdownRandom();
  zix::AppLog().debug("Shutdown: engine services");
}

void ShutdownRenderer() {
  // The blur's target holds a texture object of the render-object table: it goes before the table.
  DestroyIntermediateTarget();
  // The shader library's effects are bound in the named-effect table: they go before it.
  DestroyStartupRenderObject();
  if (const u32 table = *SecondRenderHandlesOwner) {
    DestroySecondRenderTable(table);
    FreeHeapBlock(table, 1);
  }
  if (const u32 table = *RenderObjectHandlesOwner) {
    DestroyRenderObjectTable(table);
    FreeHeapBlock(table, 1);
  }
  if (const u32 table = *RenderResourceHandlesOwner) {
    DestroyNamedEffectTable(table);
    FreeHeapBlock(table, 1);
  }
  if (const u32 setup = *RenderSetupStateInstance) {
    guest::CallVirtual<void>(setup, 0, 1u);
    *RenderSetupStateInstance = 0;
  }
  if (const u32 queue = *RenderCommandQueueInstance) {
    guest::CallVirtual<void>(queue, 0, 1u);
    *RenderCommandQueueInstance = 0;
  }
  // With the render thread gone nothing drains the render services' queues any more.
  if (const u32 release = *LockedWordQueueInstance) guest::CallVirtual<void>(release, 0, 1u);
  if (const u32 work = *RenderThreadWorkQueueInstance) guest::CallVirtual<void>(work, 0, 1u);
  if (const u32 sort = *SortThreadInstance) {
    guest::CallVirtual<void>(sort, 0, 1u);
    *SortThreadInstance = 0;
  }
  zix::AppLog().debug("Shutdown: render side");
}

void ShutdownGameServices() {
  // The start-up singletons are destroyed here, in their order, as their subsystems arrive.
  DestroyCommonResourceSlot();
  DestroySlotSetup();
  zix::AppLog().debug("Shutdown: slot set-up");
  if (const u32 table = *RecordTable116Ptr) {
    ClearRecordTable116(table);
    FreeHeapBlock(table, kHeapBlockObject);
    *RecordTable116Ptr = 0;
  }
  if (const u32 directory = *RecordDirectoryPtr) {
    ReleaseRecordDirectory(directory);
    FreeHeapBlock(directory, kHeapBlockObject);
    *RecordDirectoryPtr = 0;
  }
  if (const u32 listener = *SystemStatusListenerInstance) {
    guest::CallVirtual<void>(listener, 0, 1u);
    *SystemStatusListenerInstance = 0;
  }
  DestroyScissorMarker();
  zix::AppLog().debug("Shutdown: scissor marker");
  DestroyLocalizedStringTable();
  DestroyPadWatcherSet();
  zix::AppLog().debug("Shutdown: pad watcher set");
  DestroyBuildRecordTable();
  zix::AppLog().debug("Shutdown: build record table");
  // The registry deleted the manager with its listeners already; this finds one only when the
  // registry did not.
  DestroyGlmsManager();
  zix::AppLog().debug("Shutdown: sound manager");
  if (const u32 service = *ContentServiceInstance) {
    guest::CallVirtual<void>(service, 0, 1u);
    *ContentServiceInstance = 0;
  }
  if (const u32 worker = *SaveDataWorkerInstance) {
    SaveDataWorker::StopAndJoin(worker);
    guest::CallVirtual<void>(worker, 0, 1u);
  }
  zix::AppLog().debug("Shutdown: game services");
}

GUEST_FUNCTION_AUTO(ResolveStaticRenderHandles);

}  // namespace game
