#include "game/render/sort_thread.h"

#include <cstddef>
#include <cstring>

#include "console/crt/sort.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, SortThreadInstance, guest::kDataSegment);

namespace {

using zix::kernel::RtlEnterCriticalSection;
using zix::kernel::RtlInitializeCriticalSectionAndSpinCount;
using zix::kernel::RtlLeaveCriticalSection;

constexpr u32 kClientWorkerPassASlot = 2;
constexpr u32 kClientWorkerPassBSlot = 3;
constexpr u32 kClientWorkerFrameCallSlot = 4;

SortThread* SortThreadAt(u32 object) { return guest::View<SortThread>(object); }
u32 BankLock(u32 object, u32 bank) {
  return object + offsetof(SortThread, bankLocks) + (bank & 1) * sizeof(CriticalSectionStorage);
}
u32 BankEntry(u32 object, u32 bank, u32 index) {
  return object + offsetof(SortThread, banks) + ((bank & 1) * SortThread::kBankEntries + index) * sizeof(SortEntry);
}
u32 ClientLock(u32 object) { return object + offsetof(SortThread, clientLock); }

// An array of `count` elements of `size` bytes (allocation kind 2), zero-filled; 0 when it cannot be had.
u32 NewArray(u32 count, u32 size) {
  const u64 bytes = static_cast<u64>(count) * size;
  const u32 array = OperatorNewArray(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(bytes));
  if (array != 0) std::memset(guest::HostAddress(array), 0, static_cast<size_t>(bytes));
  return array;
}

void FreeArray(u32 array) {
  if (array != 0) FreeHeapBlock(array, 2);
}

// A client pass: the worker's virtual `slot` for every filled client slot, under its lock.
void ClientPass(u32 object, u32 slot) {
  for (u32 i = 0; i < SortThreadAt(object)->slotCount; ++i) {
    RtlEnterCriticalSection(ClientLock(object));
    const SortThread* s = SortThreadAt(object);
    if (s->clientObjects != 0 && s->clientWorkers != 0 && s->clientLocks != 0 &&
        guest::Load32(s->clientObjects + 4 * i) != 0) {
      const u32 lock = s->clientLocks + i * sizeof(CriticalSectionStorage);
      RtlEnterCriticalSection(lock);
      guest::CallVirtual<void>(guest::Load32(s->clientWorkers + 4 * i), slot);
      RtlLeaveCriticalSection(lock);
    }
    RtlLeaveCriticalSection(ClientLock(object));
  }
}

// The sort thread leaves the frame barrier for good when it finds the engine stop request.
bool Stopping(u32 sync) {
  if (IsEngineStopRequested() == 0) return false;
  ThreadSync::LeaveThread(sync);
  return true;
}

}  // namespace

u32 SortThread::Construct(u32 object, u32 slotCount, u32, u32 descriptor) {
  Thread::Construct(object, descriptor);
  SortThread* s = SortThreadAt(object);
  s->thread.classTable = SortThreadTable.address();
  s->slotCount = slotCount;
  s->spare0 = 0;
  s->addBank = 0;
  s->sortBank = 1;
  s->frameCounter = 0;
  s->spare1 = 0;
  s->spare2 = 0;
  const u32 objects = NewArray(slotCount, 4);
  const u32 workers = NewArray(slotCount, 4);
  const u32 locks = NewArray(slotCount, sizeof(CriticalSectionStorage));
  const u32 snapshots = NewArray(slotCount, 4);
  s = SortThreadAt(object);
  s->clientObjects = objects;
  s->clientWorkers = workers;
  s->clientLocks = locks;
  s->snapshotBuffers = snapshots;
  for (u32 i = 0; locks != 0 && i < slotCount; ++i) {
    RtlInitializeCriticalSectionAndSpinCount(locks + i * sizeof(CriticalSectionStorage), kCriticalSectionSpinCount);
  }
  RtlInitializeCriticalSectionAndSpinCount(ClientLock(object), kCriticalSectionSpinCount);
  RtlInitializeCriticalSectionAndSpinCount(object + offsetof(SortThread, spareLock), kCriticalSectionSpinCount);
  RtlInitializeCriticalSectionAndSpinCount(BankLock(object, 0), kCriticalSectionSpinCount);
  RtlInitializeCriticalSectionAndSpinCount(BankLock(object, 1), kCriticalSectionSpinCount);
  std::memset(static_cast<void*>(SortThreadAt(object)->banks), 0, sizeof(SortThreadAt(object)->banks));
  *SortThreadInstance = object;
  return object;
}

void SortThread::Destruct(u32 object) {
  SortThread* s = SortThreadAt(object);
  s->thread.classTable = SortThreadTable.address();
  if (s->snapshotBuffers != 0) {
    for (u32 i = 0; i < s->slotCount; ++i) FreeArray(guest::Load32(s->snapshotBuffers + 4 * i));
  }
  FreeArray(SortThreadAt(object)->snapshotBuffers);
  FreeArray(SortThreadAt(object)->clientLocks);
  FreeArray(SortThreadAt(object)->clientWorkers);
  FreeArray(SortThreadAt(object)->clientObjects);
  s = SortThreadAt(object);
  s->snapshotBuffers = 0;
  s->clientLocks = 0;
  s->clientWorkers = 0;
  s->clientObjects = 0;
  if (*SortThreadInstance == object) *SortThreadInstance = 0;
  Thread::Destruct(object);
}

void SortThread::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}

void SortThread::AddEntry(u32 object, u32 boundaryRoutine, u32 sortedRoutine, u32 argument, s32 key) {
  const u32 bank = SortThreadAt(object)->addBank;
  RtlEnterCriticalSection(BankLock(object, bank));
  bool stored = false;
  for (u32 i = 0; i < kBankEntries; ++i) {
    SortEntry* e = guest::View<SortEntry>(BankEntry(object, bank, i));
    if (e->boundaryRoutine != 0) continue;
    e->boundaryRoutine = boundaryRoutine;
    e->sortedRoutine = sortedRoutine;
    e->argument = argument;
    e->key = key;
    stored = true;
    break;
  }
  RtlLeaveCriticalSection(BankLock(object, bank));
  if (!stored) {
    zix::RenderLog().warn("Sort thread: all {} entries of this frame are used; entry {:08X}({:08X}) dropped",
                          kBankEntries, boundaryRoutine, argument);
  }
}

void SortThread::RunPass(u32 object) {
  ClientPass(object, kClientWorkerPassASlot);
  const u32 bank = SortThreadAt(object)->sortBank;
  RtlEnterCriticalSection(BankLock(object, bank));
  const u32 first = BankEntry(object, bank, 0);
  console::crt::qsort(first, kBankEntries, sizeof(SortEntry), guest::FunctionAddress(&CompareSortEntryKeys));
  for (u32 i = 0; i < kBankEntries; ++i) {
    const SortEntry* e = guest::View<SortEntry>(first + i * sizeof(SortEntry));
    if (e->sortedRoutine != 0) guest::Call<void>(e->sortedRoutine, static_cast<u32>(e->argument));
  }
  std::memset(guest::HostAddress(first), 0, kBankEntries * sizeof(SortEntry));
  RtlLeaveCriticalSection(BankLock(object, bank));
}

void SortThread::BetweenFrames(u32 object) {
  SortThread* s = SortThreadAt(object);
  const u32 add = s->addBank;
  s->addBank = static_cast<u32>(s->sortBank);
  s->sortBank = add;
  ClientPass(object, kClientWorkerPassBSlot);
  const u32 bank = SortThreadAt(object)->sortBank;
  RtlEnterCriticalSection(BankLock(object, bank));
  for (u32 i = 0; i < kBankEntries; ++i) {
    const SortEntry* e = guest::View<SortEntry>(BankEntry(object, bank, i));
    if (e->boundaryRoutine != 0) guest::Call<void>(e->boundaryRoutine, static_cast<u32>(e->argument));
  }
  RtlLeaveCriticalSection(BankLock(object, bank));
  // The snapshot and post passes copy client records and post the client workers' frame calls;
  // no operation fills a client slot, so there is nothing for them to do.
}

void SortThread::RunWorkerFrameCall(u32 pair) {
  const u32 worker = guest::Load32(pair);
  const u32 lock = guest::Load32(pair + 4);
  RtlEnterCriticalSection(lock);
  guest::CallVirtual<void>(worker, kClientWorkerFrameCallSlot);
  RtlLeaveCriticalSection(lock);
}

u32 SortThreadMain(u32 object) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  const u32 sync = *ThreadSyncInstance;
  ThreadSync::SignalAndWait(sync);
  if (Stopping(sync)) return 0;
  SetThreadHeapIndex(GetLastHeapIndex());
  for (;;) {
    SortThread::RunPass(object);
    ThreadSync::SignalAndWait(sync);
    if (Stopping(sync)) return 0;
    SortThreadAt(object)->frameCounter += 1;
  }
}

s32 CompareSortEntryKeys(u32 a, u32 b) {
  const s32 ka = guest::View<SortEntry>(a)->key;
  const s32 kb = guest::View<SortEntry>(b)->key;
  return (ka > kb) - (ka < kb);
}

GUEST_FUNCTION_AUTO(SortThread::DeletingDestructor);
GUEST_FUNCTION_AUTO(SortThread::RunWorkerFrameCall);
GUEST_FUNCTION_AUTO(SortThreadMain);
GUEST_FUNCTION_AUTO(CompareSortEntryKeys);
GUEST_CLASS_TABLE(SortThreadTable, {SortThread::DeletingDestructor});

}  // namespace game
