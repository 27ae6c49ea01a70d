#include "game/screens/startup/common_resource_loader.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/display_modes.h"
#include "game/screens/object_release.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, CommonResourcesReady, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, CommonResourceSlot, guest::kDataSegment);
GUEST_GLOBAL(CommonResourceEntry[kCommonResourceKeyCount], CommonResourceEntries, guest::kDataSegment);
GUEST_GLOBAL(PackHandlerEntry[kCommonResourceKeyCount], CommonResourceHandlers, guest::kDataSegment);
// The shared pack in two forms, one per display output: the wide form for a display with output
// flags, the plain form for one without.
GUEST_DATA(char[10], CommonResourcePackNameA, guest::kDataSegment, "SYST/COMW");
GUEST_DATA(char[10], CommonResourcePackNameB, guest::kDataSegment, "SYST/COMN");

namespace {

std::atomic_ref<u32> ReadyWord() { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(CommonResourcesReady.ptr())); }

// The handler of key I: the entry's bytes copied into heap 0 (the handler runs with heap 0
// current), since the delivered block is not the loader's to keep.
template <u32 I>
void StoreCommonResource(u32 bytes, u32 size) {
  CommonResourceEntry& entry = (*CommonResourceEntries)[I];
  if (entry.data != 0) FreeHeapBlock(entry.data, 0);
  entry.data = 0;
  entry.size = 0;
  if (bytes == 0 || size == 0) return;
  const u32 copy = AllocateHeapBlock(size, 0);
  if (copy == 0) {
    zix::ScreensLog().error("Shared start-up pack: no room for key {} ({} bytes); left empty", I, size);
    return;
  }
  std::memmove(guest::HostAddress(copy), guest::HostAddress(bytes), size);
  (*CommonResourceEntries)[I].data = copy;
  (*CommonResourceEntries)[I].size = size;
}

template <u32... I>
void FillCommonResourceHandlers(std::integer_sequence<u32, I...>) {
  (((*CommonResourceHandlers)[I] = PackHandlerEntry{I, guest::FunctionAddress(&StoreCommonResource<I>)}), ...);
}

}  // namespace

u32 AreCommonResourcesReady() { return ReadyWord().load(std::memory_order_acquire) != 0 ? 1 : 0; }

u32 CommonResourcePackName() {
  return DisplayRecordData->outputFlags != 0 ? CommonResourcePackNameA.address() : CommonResourcePackNameB.address();
}

void CommonResourceLoader::Create(u32 slot) {
  ThreadHeapScope heap(0);
  if (AreCommonResourcesReady() != 0) return;
  const u32 loader = OperatorNew(sizeof(CommonResourceLoader));
  if (loader == 0) {
    zix::ScreensLog().error("Shared start-up pack: no room for its loader; a later request tries again");
    if (slot != 0) guest::Store32(slot, 0);
    return;
  }
  FillCommonResourceHandlers(std::make_integer_sequence<u32, kCommonResourceKeyCount>());
  // The class table is this class's before the request starts: the delivery may come at once.
  KeyedPackRequest::Construct(loader, 0, CommonResourceHandlers.address(), kCommonResourceKeyCount, 0);
  guest::View<CommonResourceLoader>(loader)->base.base.classTable = CommonResourceLoaderTable.address();
  AsyncRequest::Start(loader, CommonResourcePackName(), 0);
  if (slot != 0) guest::Store32(slot, loader);
}

void CommonResourceLoader::DeletingDestructor(u32 loader, u32 flags) { KeyedPackRequest::DeletingDestructor(loader, flags); }

s32 CommonResourceLoader::OnLoaded(u32 loader, u32 data, u32 size) {
  if (AreCommonResourcesReady() != 0) {
    // A second loader's copy of the pack: nothing more is extracted from it.
    if (guest::View<AsyncRequest>(loader)->ownsData != 0 && data != 0) FreeHeapBlock(data, 0);
    return 0;
  }
  KeyedPackRequest::OnRequestData(loader, data, size);
  ReadyWord().store(__builtin_bswap32(1), std::memory_order_release);
  zix::ScreensLog().debug("Shared start-up pack: {} bytes in, its {} entries copied out", size, kCommonResourceKeyCount);
  return 0;
}

void CreateCommonResourceSlot() {
  const u32 slot = AllocateHeapUnits(1, 1);
  if (slot != 0) guest::Store32(slot, 0);
  *CommonResourceSlot = slot;
}

void DestroyCommonResourceSlot() {
  if (const u32 slot = *CommonResourceSlot) {
    DeleteObjectAndClear(slot);
    FreeHeapBlock(slot, 1);
  }
  *CommonResourceSlot = 0;
  for (CommonResourceEntry& entry : *CommonResourceEntries) {
    if (entry.data != 0) FreeHeapBlock(entry.data, 0);
    entry.data = 0;
    entry.size = 0;
  }
}

#define COMMON_RESOURCE_HANDLER(i) GUEST_FUNCTION_AUTO(StoreCommonResource<i>)
COMMON_RESOURCE_HANDLER(0);
COMMON_RESOURCE_HANDLER(1);
COMMON_RESOURCE_HANDLER(2);
COMMON_RESOURCE_HANDLER(3);
COMMON_RESOURCE_HANDLER(4);
COMMON_RESOURCE_HANDLER(5);
COMMON_RESOURCE_HANDLER(6);
COMMON_RESOURCE_HANDLER(7);
COMMON_RESOURCE_HANDLER(8);
COMMON_RESOURCE_HANDLER(9);
COMMON_RESOURCE_HANDLER(10);
COMMON_RESOURCE_HANDLER(11);
COMMON_RESOURCE_HANDLER(12);
COMMON_RESOURCE_HANDLER(13);
COMMON_RESOURCE_HANDLER(14);
COMMON_RESOURCE_HANDLER(15);
COMMON_RESOURCE_HANDLER(16);
COMMON_RESOURCE_HANDLER(17);
COMMON_RESOURCE_HANDLER(18);
COMMON_RESOURCE_HANDLER(19);
COMMON_RESOURCE_HANDLER(20);
#undef COMMON_RESOURCE_HANDLER
static_assert(kCommonResourceKeyCount == 21);

GUEST_FUNCTION_AUTO(CommonResourceLoader::DeletingDestructor);
GUEST_FUNCTION_AUTO(CommonResourceLoader::OnLoaded);
GUEST_CLASS_TABLE(CommonResourceLoaderTable,
                  {CommonResourceLoader::DeletingDestructor, CommonResourceLoader::OnLoaded, AsyncRequest::OnDone});

}  // namespace game
