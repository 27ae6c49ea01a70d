#include "game/render/locked_word_queue.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/relaxed_word.h"
#include "game/render/renderer.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, LockedWordQueueInstance, guest::kDataSegment);

namespace {

namespace gfx = console::graphics;
using zix::kernel::RtlEnterCriticalSection;
using zix::kernel::RtlLeaveCriticalSection;

constexpr u32 kUnboundSamplers = 20;
constexpr u32 kUnboundStreams = 5;
constexpr u32 kSingleLists[] = {0, 1, 2, 3, 4, 8};

// Posts beyond a list's 1024 entries, kept here until the next pass: a dropped post would leak a
// resource. Touched only under the queue's own lock; the map itself has a lock of its own because
// two queues may exist at once.
struct Overflow {
  u32 list;
  u32 word;
  u32 count;
};
std::mutex overflowMutex;
std::map<u32, std::vector<Overflow>> overflows;

void AddOverflow(u32 queue, const Overflow& entry) {
  std::lock_guard lock(overflowMutex);
  overflows[queue].push_back(entry);
}

std::vector<Overflow> TakeOverflow(u32 queue, u32 list) {
  std::lock_guard lock(overflowMutex);
  std::vector<Overflow> taken;
  auto it = overflows.find(queue);
  if (it == overflows.end()) return taken;
  std::vector<Overflow> kept;
  for (const Overflow& o : it->second) (o.list == list ? taken : kept).push_back(o);
  it->second = std::move(kept);
  return taken;
}

LockedWordQueue* LockedWordQueueAt(u32 queue) { return guest::View<LockedWordQueue>(queue); }
u32 Lock(u32 queue) { return queue + offsetof(LockedWordQueue, lock); }

void PostSingle(u32 queue, u32 list, u32 resource) {
  RtlEnterCriticalSection(Lock(queue));
  LockedWordQueue* q = LockedWordQueueAt(queue);
  const u32 n = q->listCount[list];
  if (n < LockedWordQueue::kCapacity) {
    q->lists[list][n] = resource;
    RelaxedStore(q->listCount[list], n + 1);
  } else {
    zix::RenderLog().warn("Deferred release queue: list {} is full; resource {:08X} waits beside it", list, resource);
    AddOverflow(queue, {list, resource, 0});
  }
  RtlLeaveCriticalSection(Lock(queue));
}

// So that no released resource stays bound to the device.
void Unbind() {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return;
  const u32 device = Renderer::GetDevice(renderer);
  for (u32 s = 0; s < kUnboundSamplers; ++s) gfx::GfxDevice::SetTexture(device, s, 0);
  gfx::GfxDevice::SetIndices(device, 0);
  for (u32 i = 0; i < kUnboundStreams; ++i) gfx::GfxDevice::SetStreamSource(device, i, 0, 0, 0);
}

void ReleaseWord(u32 address) {
  if (const u32 resource = guest::Load32(address)) {
    gfx::GfxResource_Release(resource);
    guest::Store32(address, 0);
  }
}

// Releases every resource of an array of `count` and frees the array.
void ReleaseArray(u32 array, u32 count) {
  for (u32 i = 0; i < count; ++i) ReleaseWord(array + 4 * i);
  FreeHeapBlock(array, 2);
}

void ReleaseTable(u32 table, u32 rows, u32 columns) {
  for (u32 j = 0; j < rows; ++j) {
    if (const u32 row = guest::Load32(table + 4 * j)) {
      ReleaseArray(row, columns);
      guest::Store32(table + 4 * j, 0);
    }
  }
  FreeHeapBlock(table, 2);
}

}  // namespace

u32 LockedWordQueue::Construct(u32 queue) {
  LockedWordQueueAt(queue)->classTable = LockedWordQueueTable.address();
  for (be<u32>& count : LockedWordQueueAt(queue)->listCount) count = 0;
  *LockedWordQueueInstance = queue;
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(Lock(queue), kCriticalSectionSpinCount);
  LockedWordQueue* q = LockedWordQueueAt(queue);
  std::memset(static_cast<void*>(q->lists), 0, sizeof(q->lists));
  std::memset(static_cast<void*>(q->tableSize5), 0, sizeof(q->tableSize5));
  std::memset(static_cast<void*>(q->arrayCount6), 0, sizeof(q->arrayCount6));
  std::memset(static_cast<void*>(q->arrayCount7), 0, sizeof(q->arrayCount7));
  {
    std::lock_guard lock(overflowMutex);
    overflows.erase(queue);
  }
  return queue;
}

void LockedWordQueue::DeletingDestructor(u32 queue, u32 flags) {
  LockedWordQueueAt(queue)->classTable = LockedWordQueueTable.address();
  if (*LockedWordQueueInstance == queue) *LockedWordQueueInstance = 0;
  {
    std::lock_guard lock(overflowMutex);
    overflows.erase(queue);
  }
  if ((flags & 1) != 0) FreeHeapBlock(queue, 1);
}

void LockedWordQueue::PushList0(u32 queue, u32 resource) { PostSingle(queue, 0, resource); }
void LockedWordQueue::Push(u32 queue, u32 resource) { PostSingle(queue, 2, resource); }
void LockedWordQueue::PushList3(u32 queue, u32 resource) { PostSingle(queue, 3, resource); }
void LockedWordQueue::PushList4(u32 queue, u32 resource) { PostSingle(queue, 4, resource); }
void AppendWordLocked(u32 queue, u32 resource) { PostSingle(queue, 8, resource); }

void LockedWordQueue::PushArrayList7(u32 queue, u32 array, u32 count) {
  RtlEnterCriticalSection(Lock(queue));
  LockedWordQueue* q = LockedWordQueueAt(queue);
  const u32 n = q->listCount[kArrayList7];
  if (n < kCapacity) {
    q->lists[kArrayList7][n] = array;
    q->arrayCount7[n] = count;
    RelaxedStore(q->listCount[kArrayList7], n + 1);
  } else {
    zix::RenderLog().warn("Deferred release queue: list 7 is full; array {:08X} waits beside it", array);
    AddOverflow(queue, {kArrayList7, array, count});
  }
  RtlLeaveCriticalSection(Lock(queue));
}

u32 LockedWordQueue::ReleaseSingleLists(u32 queue) {
  bool any = false;
  for (u32 list : kSingleLists) any = any || RelaxedLoad(LockedWordQueueAt(queue)->listCount[list]) != 0;
  if (!any) return 0;
  RtlEnterCriticalSection(Lock(queue));
  Unbind();
  u32 visited = 0;
  for (u32 list : kSingleLists) {
    for (u32 i = 0; i < LockedWordQueueAt(queue)->listCount[list] && i < kCapacity; ++i) {
      ReleaseWord(queue + offsetof(LockedWordQueue, lists) + (list * kCapacity + i) * 4);
      ++visited;
    }
    for (const Overflow& o : TakeOverflow(queue, list)) {
      if (o.word != 0) gfx::GfxResource_Release(o.word);
      ++visited;
    }
    RelaxedStore(LockedWordQueueAt(queue)->listCount[list], 0u);
  }
  RtlLeaveCriticalSection(Lock(queue));
  return visited;
}

u32 LockedWordQueue::ReleaseArrayLists(u32 queue) {
  bool any = false;
  for (u32 list = kTableList; list <= kArrayList7; ++list)
    any = any || RelaxedLoad(LockedWordQueueAt(queue)->listCount[list]) != 0;
  if (!any) return 0;
  RtlEnterCriticalSection(Lock(queue));
  Unbind();
  u32 visited = 0;
  for (u32 m = 0; m < LockedWordQueueAt(queue)->listCount[kTableList] && m < kCapacity; ++m) {
    LockedWordQueue* q = LockedWordQueueAt(queue);
    if (const u32 table = q->lists[kTableList][m]) {
      ReleaseTable(table, q->tableSize5[m].rows, q->tableSize5[m].columns);
      LockedWordQueueAt(queue)->lists[kTableList][m] = 0;
    }
    LockedWordQueueAt(queue)->tableSize5[m].rows = 0;
    LockedWordQueueAt(queue)->tableSize5[m].columns = 0;
    ++visited;
  }
  RelaxedStore(LockedWordQueueAt(queue)->listCount[kTableList], 0u);
  for (u32 list : {kArrayList6, kArrayList7}) {
    for (u32 m = 0; m < LockedWordQueueAt(queue)->listCount[list] && m < kCapacity; ++m) {
      be<u32>& count =
          list == kArrayList6 ? LockedWordQueueAt(queue)->arrayCount6[m] : LockedWordQueueAt(queue)->arrayCount7[m];
      if (const u32 array = LockedWordQueueAt(queue)->lists[list][m]) {
        ReleaseArray(array, count);
        LockedWordQueueAt(queue)->lists[list][m] = 0;
      }
      count = 0;
      ++visited;
    }
    for (const Overflow& o : TakeOverflow(queue, list)) {
      if (o.word != 0) ReleaseArray(o.word, o.count);
      ++visited;
    }
    RelaxedStore(LockedWordQueueAt(queue)->listCount[list], 0u);
  }
  RtlLeaveCriticalSection(Lock(queue));
  return visited;
}

GUEST_FUNCTION_AUTO(LockedWordQueue::DeletingDestructor);
GUEST_CLASS_TABLE(LockedWordQueueTable, {LockedWordQueue::DeletingDestructor});

}  // namespace game
