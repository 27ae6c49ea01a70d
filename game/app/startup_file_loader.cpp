#include "game/app/startup_file_loader.h"

#include <atomic>
#include <cstddef>

#include "console/sysapi/threads.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/renderer.h"
#include "game/services/startup_data_sources.h"
#include "game/system/file_service.h"
#include "game/system/thread.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, StartupFileLoaderInstance, guest::kDataSegment);
// The render side's start-up pack, read ahead of the first screens.
GUEST_CONST(char[18], StartupFilePath, guest::kDataSegment, "game:\\startup.pak");

namespace {

StartupFileLoader* StartupFileLoaderAt(u32 record) { return guest::View<StartupFileLoader>(record); }

// Words other threads publish or poll: read and written whole, in console byte order.
std::atomic_ref<u32> Word(be<u32>& word) { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&word)); }
u32 RendererExists() { return Word(*RendererInstance).load(std::memory_order_acquire) != 0 ? 1 : 0; }

// Open flags of the file service: an existing file, for reading.
constexpr u32 kOpenExistingForReading = 4;
constexpr u32 kOpenFailed = 0;

}  // namespace

u32 StartupFileLoader::Construct(u32 record) {
  StartupFileLoader* r = StartupFileLoaderAt(record);
  r->data = 0;
  r->size = 0;
  r->done = 0;
  r->threadHandle = 0;
  r->threadId = 0;
  const u32 handle = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&StartupFileLoader::Run), record, 0,
                                                   record + offsetof(StartupFileLoader, threadId));
  StartupFileLoaderAt(record)->threadHandle = handle;
  *StartupFileLoaderInstance = record;
  return record;
}

u32 StartupFileLoader::Run(u32 record) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  // The stop request is read first at every wake: a stopping title loads nothing more.
  for (;;) {
    if (IsEngineStopRequested() != 0) {
      zix::AppLog().debug("Loader thread: stopped while waiting for the renderer");
      return 0;
    }
    if (RendererExists() != 0) break;
    console::sysapi::Sleep(kStartupFilePollMs);
  }
  // The game data's archive directory is set up before anything reads a pack from it.
  if (SetUpDataSourcesChecked() == 0) SetUpDataSources();
  LoadStartupFile(record);
  // Readers poll the flag without a lock: it is published after the data and size.
  Word(StartupFileLoaderAt(record)->done).store(__builtin_bswap32(1), std::memory_order_release);
  return 0;
}

u32 StartupFileLoader::IsDone(u32 record) {
  return Word(StartupFileLoaderAt(record)->done).load(std::memory_order_acquire) != 0 ? 1 : 0;
}

void LoadStartupFile(u32 record) {
  ThreadHeapScope heap(GetLastHeapIndex());
  const char* path = *StartupFilePath;
  const u32 file = FileOpen(StartupFilePath.address(), kOpenExistingForReading, 0);
  if (file == kOpenFailed) {
    zix::AppLog().error("Loader thread: cannot open the start-up file {}", path);
    return;
  }
  const u32 size = FileGetSize(file, 0);
  if (size > 0xFFFFFFFFu - (kStartupFileSectorBytes - 1)) {
    zix::AppLog().error("Loader thread: the start-up file {} is too large ({} bytes)", path, size);
    FileClose(file);
    return;
  }
  const u32 length = (size + kStartupFileSectorBytes - 1) & ~(kStartupFileSectorBytes - 1);
  if (length == 0) {
    zix::AppLog().error("Loader thread: the start-up file {} is empty", path);
    FileClose(file);
    return;
  }
  const u32 data = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(length, 0)
                                                     : AllocateHeapUnits(HeapUnitsForBytes(length), 0);
  if (data == 0) {
    zix::AppLog().error("Loader thread: no room for the start-up file {} ({} bytes)", path, length);
    FileClose(file);
    return;
  }
  if (FileReadSectors(file, data, length / kStartupFileSectorBytes) == 0) {
    zix::AppLog().error("Loader thread: the start-up file {} could not be read", path);
    FreeHeapBlock(data, 0);
    FileClose(file);
    return;
  }
  FileClose(file);
  StartupFileLoaderAt(record)->data = data;
  StartupFileLoaderAt(record)->size = size;
  zix::AppLog().debug("Loader thread: read the start-up file {} ({} bytes)", path, size);
}

void ReleaseStartupFile(u32 record) {
  *StartupFileLoaderInstance = 0;
  if (const u32 data = StartupFileLoaderAt(record)->data) FreeHeapBlock(data, 0);
  StartupFileLoaderAt(record)->data = 0;
}

GUEST_FUNCTION_AUTO(StartupFileLoader::Run);

}  // namespace game
