#include "game/system/zlib_allocator.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "console/crt/startup.h"
#include "game/app/static_initializers.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/mutex.h"
#include "game/system/data_block_allocation.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {

// inflateInit makes exactly one allocation, the inflate state; the window comes later, on demand.
u32 MeasureInflateStateSize() {
  struct Measure {
    u64 bytes = 0;
    u32 allocations = 0;
  } measure;
  z_stream stream{};
  stream.opaque = &measure;
  stream.zalloc = [](voidpf opaque, uInt items, uInt size) -> voidpf {
    auto* m = static_cast<Measure*>(opaque);
    m->bytes = static_cast<u64>(items) * size;
    ++m->allocations;
    return std::calloc(items, size);
  };
  stream.zfree = [](voidpf, voidpf address) { std::free(address); };
  if (inflateInit(&stream) != Z_OK || measure.allocations != 1) {
    // Without a known state size every allocation goes to the zlib heap.
    return 0;
  }
  inflateEnd(&stream);
  return static_cast<u32>(measure.bytes);
}

// At least one unit, so the datum exists even when the size could not be measured.
u32 PoolBlockStride() { return InflateStateSize() == 0 ? 16 : (InflateStateSize() + 15) & ~15u; }

// The two static blocks that serve the inflate state, sized for the host library at start-up.
class ZlibStatePoolBlocks final : public guest::ImageDatum {
 public:
  ZlibStatePoolBlocks() : ImageDatum("ZlibStatePoolBlocks", guest::kDataSegment, 2 * PoolBlockStride(), 16) {}

  bool Write(u8* dest, std::string*) const override {
    std::memset(dest, 0, size());
    return true;
  }
};
const ZlibStatePoolBlocks PoolBlocks;

// In-use word per pool block: 0 free, 1 taken.
struct ZlibStatePool {
  /*0x00*/ be<u32> inUse[2];
};
GUEST_GLOBAL(ZlibStatePool, ZlibStatePoolWords, guest::kDataSegment);

// Holds the pool lock for a scope.
class PoolLockScope {
 public:
  PoolLockScope() { Mutex::Lock(ZlibPoolLock.address()); }
  ~PoolLockScope() { Mutex::Unlock(ZlibPoolLock.address()); }
  PoolLockScope(const PoolLockScope&) = delete;
  PoolLockScope& operator=(const PoolLockScope&) = delete;
};

// The zlib heap. Heap 0 exists as soon as there are heaps, so zlib allocations made before start-up
// picks the temporary heap still land in a real heap.
GUEST_GLOBAL(be<u32>, ZlibHeapIndex, guest::kDataSegment);

}  // namespace

GUEST_GLOBAL(Mutex, ZlibPoolLock, guest::kDataSegment);

// At exit: the lock is let go and marked uninitialised; its critical section is not deleted.
void ReleaseZlibPoolLock() { Mutex::Release(ZlibPoolLock.address()); }
GUEST_FUNCTION_AUTO(ReleaseZlibPoolLock);

void InitZlibPoolLock() {
  Mutex::Init(ZlibPoolLock.address());
  console::crt::atexit(guest::FunctionAddress(&ReleaseZlibPoolLock));
}
GUEST_STATIC_INITIALIZER(kStaticInitZlibPoolLock, InitZlibPoolLock);

u32 InflateStateSize() {
  static const u32 size = MeasureInflateStateSize();
  return size;
}

u32 ZlibStatePoolBlock(u32 which) { return PoolBlocks.address() + which * PoolBlockStride(); }

u32 ZlibAllocCallback(u32 opaque, u32 items, u32 size) {
  const u64 bytes = static_cast<u64>(items) * size;
  if (bytes != 0 && bytes == InflateStateSize()) {
    PoolLockScope lock;
    for (u32 which = 0; which < 2; ++which) {
      if (ZlibStatePoolWords->inUse[which] == 0) {
        ZlibStatePoolWords->inUse[which] = 1;
        return ZlibStatePoolBlock(which);
      }
    }
  }
  return ZlibHeapAlloc(opaque, items, size);
}

void ZlibFreeCallback(u32 opaque, u32 address) {
  {
    PoolLockScope lock;
    for (u32 which = 0; which < 2; ++which) {
      if (address == ZlibStatePoolBlock(which)) {
        ZlibStatePoolWords->inUse[which] = 0;
        return;
      }
    }
  }
  ZlibHeapFree(opaque, address);
}

u32 ZlibHeapAlloc(u32, u32 items, u32 size) {
  const u64 bytes = static_cast<u64>(items) * size;
  if (bytes == 0 || bytes > 0xFFFF'FFFFull) return 0;
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(ZlibHeapIndex.value());
  const u32 block = AllocateDataBlock(static_cast<u32>(bytes));
  SetThreadHeapIndex(saved);
  return block;
}

void ZlibHeapFree(u32, u32 address) { FreeHeapBlock(address, kHeapBlockData); }

void SetZlibHeapIndex(u32 index) { ZlibHeapIndex.value() = index; }
u32 GetZlibHeapIndex() { return ZlibHeapIndex.value(); }

// zalloc and zfree of the console's z_stream.
GUEST_FUNCTION_AUTO(ZlibAllocCallback);
GUEST_FUNCTION_AUTO(ZlibFreeCallback);

}  // namespace game
