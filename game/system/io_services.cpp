#include "game/system/io_services.h"

#include <atomic>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, IoServiceLock, guest::kDataSegment);
GUEST_GLOBAL(IoServiceConfig, IoServiceSettings, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, IoRequestQueueInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, IoResultCacheInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, CurrentIoRequest, guest::kDataSegment);

namespace {

// The defaults when the caller gives no configuration.
constexpr u32 kDefaultUnusedWord = 256;
constexpr u32 kDefaultRequestCount = 64;
constexpr u32 kDefaultDirectoryBufferSize = 65536;
constexpr u32 kDefaultBaseSectorOffset = 8;
constexpr u32 kDefaultCacheRecords = 32;

std::atomic<bool> goneLogged{false};

}  // namespace

bool IoServicesGone(const char* operation) {
  if (*IoServiceLock != 0) return false;
  if (!goneLogged.exchange(true)) {
    zix::SystemLog().warn("I/O services: {} after the shutdown (or before the set-up) does nothing", operation);
  }
  return true;
}

void CreateIoResultCache(u32 cacheConfig) {
  guest::StackFrame frame;
  if (cacheConfig == 0) {
    cacheConfig = frame.Alloc(sizeof(IoCacheConfig));
    IoCacheConfig* c = guest::View<IoCacheConfig>(cacheConfig);
    c->recordCount = kDefaultCacheRecords;
    c->ioHeap = 0;
    c->enabled = 1;
    c->carried = 0;
  }
  const u32 cache = OperatorNew(sizeof(IoResultCache));
  *IoResultCacheInstance = cache != 0 ? IoResultCache::Construct(cache, cacheConfig) : 0;
}

void InitIoServices(u32 config, u32 cacheConfig) {
  goneLogged = false;
  const u32 lock = OperatorNew(sizeof(Mutex));
  if (lock != 0) {
    std::memset(guest::HostAddress(lock), 0, sizeof(Mutex));
    Mutex::Init(lock);
  }
  *IoServiceLock = lock;

  IoServiceConfig& settings = *IoServiceSettings;
  if (config == 0) {
    settings.unused = kDefaultUnusedWord;
    settings.requestCount = kDefaultRequestCount;
    settings.directoryBufferSize = kDefaultDirectoryBufferSize;
    settings.directoryBuffer = AllocateHeapBlockAligned(kDefaultDirectoryBufferSize, 64, 0);
    settings.baseSectorOffset = kDefaultBaseSectorOffset;
    settings.bufferSupplied = 0;
    settings.useFileThread = 0;
  } else {
    std::memcpy(&settings, guest::HostAddress(config), sizeof(IoServiceConfig));
    settings.bufferSupplied = 1;
  }

  {
    guest::StackFrame frame;
    const u32 indexConfig = frame.Alloc(sizeof(ArchiveIndexConfig));
    ArchiveIndexConfig* c = guest::View<ArchiveIndexConfig>(indexConfig);
    c->regionStart = settings.directoryBuffer.get();
    c->regionSize = settings.directoryBufferSize.get();
    c->baseSectorOffset = settings.baseSectorOffset.get();
    c->heapIndex = GetThreadHeapIndex();
    const u32 index = OperatorNew(sizeof(ArchiveIndex));
    *ArchiveIndexInstance = index != 0 ? ArchiveIndex::Construct(index, indexConfig) : 0;
  }

  const u32 queue = OperatorNew(sizeof(IoRequestQueue));
  *IoRequestQueueInstance = queue != 0 ? IoRequestQueue::Construct(queue, settings.requestCount, GetThreadHeapIndex()) : 0;
  *CurrentIoRequest = 0;

  CreateIoResultCache(cacheConfig);
}

void ShutdownIoServices() {
  IoServiceConfig& settings = *IoServiceSettings;
  if (settings.bufferSupplied == 0 && settings.directoryBuffer != 0) {
    FreeHeapBlock(settings.directoryBuffer, 0);
    settings.directoryBuffer = 0;
  }
  if (const u32 index = *ArchiveIndexInstance; index != 0) {
    *ArchiveIndexInstance = 0;
    guest::CallVirtual<void>(index, 0, 1u);
  }
  const u32 lock = *IoServiceLock;
  *IoServiceLock = 0;
  if (lock != 0) {
    Mutex::Release(lock);
    OperatorDelete(lock);
  }
}

}  // namespace game
