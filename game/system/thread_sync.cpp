#include "game/system/thread_sync.h"

#include <cstddef>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, ThreadSyncInstance, guest::kDataSegment);

namespace {

ThreadSync* Sync(u32 sync) { return guest::View<ThreadSync>(sync); }
u32 SyncLockOf(u32 sync) { return sync + offsetof(ThreadSync, lock); }
u32 EntryAt(u32 sync, u32 index) { return sync + offsetof(ThreadSync, entries) + index * sizeof(ThreadSyncEntry); }
ThreadSyncEntry* ThreadSyncEntryAt(u32 entry) { return guest::View<ThreadSyncEntry>(entry); }

// The two event names of an entry, made from its registration name (the console image's formats
// are not available; these say which event is which).
void FormatEventName(char (&out)[64], const char* pattern, u32 name) {
  std::string text;
  if (name != 0) text.assign(guest::View<const char>(name), strnlen(guest::View<const char>(name), 48));
  const auto result = fmt::format_to_n(out, sizeof(out) - 1, fmt::runtime(pattern), text);
  *result.out = '\0';
}

}  // namespace

u32 ThreadSync::Construct(u32 sync) {
  ThreadSync* s = Sync(sync);
  std::memset(guest::HostAddress(sync), 0, sizeof(ThreadSync));
  s->classTable = ThreadSyncTable.address();
  zix::kernel::RtlInitializeCriticalSection(SyncLockOf(sync));
  *ThreadSyncInstance = sync;
  return sync;
}

void ThreadSync::DeletingDestructor(u32 sync, u32 flags) {
  *ThreadSyncInstance = 0;
  if ((flags & 1) != 0) FreeHeapBlock(sync, 1);
}

void ThreadSync::RegisterThread(u32 sync, u32 threadId, u32 name) {
  zix::kernel::RtlEnterCriticalSection(SyncLockOf(sync));
  const u32 index = Sync(sync)->entryCount;
  if (index >= kMaxEntries) {
    zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
    zix::SystemLog().error("Thread sync: cannot register thread {:08X}, all {} entries are taken", threadId,
                           kMaxEntries);
    return;
  }
  const u32 entry = EntryAt(sync, index);
  std::memset(guest::HostAddress(entry), 0, sizeof(ThreadSyncEntry));
  FormatEventName(ThreadSyncEntryAt(entry)->arrivalEventName, "{}_arrive", name);
  ThreadSyncEntryAt(entry)->threadId = threadId;
  ThreadSyncEntryAt(entry)->arrivalEvent =
      console::sysapi::CreateEvent(0, 0, 0, entry + offsetof(ThreadSyncEntry, arrivalEventName));
  ThreadSyncEntryAt(entry)->waiting = 0;
  FormatEventName(ThreadSyncEntryAt(entry)->releaseEventName, "{}_release", name);
  ThreadSyncEntryAt(entry)->releaseEvent =
      console::sysapi::CreateEvent(0, 0, 0, entry + offsetof(ThreadSyncEntry, releaseEventName));
  ThreadSyncEntryAt(entry)->active = 1;
  Sync(sync)->entryCount = index + 1;
  zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
}

u32 ThreadSync::FindEntry(u32 sync, u64 threadId) {
  zix::kernel::RtlEnterCriticalSection(SyncLockOf(sync));
  u32 found = 0;
  for (u32 i = 0; i < kMaxEntries; ++i) {
    const u32 entry = EntryAt(sync, i);
    if (ThreadSyncEntryAt(entry)->threadId == threadId) {
      found = entry;
      break;
    }
  }
  zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
  return found;
}

void ThreadSync::SignalAndWait(u32 sync) {
  if (sync == 0) return;
  const u32 entry = FindEntry(sync, console::sysapi::GetCurrentThreadId());
  if (entry == 0) return;
  ThreadSyncEntryAt(entry)->waiting = 1;
  console::sysapi::SetEvent(ThreadSyncEntryAt(entry)->arrivalEvent);
  console::sysapi::WaitForSingleObject(ThreadSyncEntryAt(entry)->releaseEvent, console::sysapi::kInfinite);
  ThreadSyncEntryAt(entry)->waiting = 0;
}

void ThreadSync::LeaveThread(u32 sync) {
  if (sync == 0) return;
  const u32 entry = FindEntry(sync, console::sysapi::GetCurrentThreadId());
  if (entry == 0) return;
  zix::kernel::RtlEnterCriticalSection(SyncLockOf(sync));
  ThreadSyncEntry* e = ThreadSyncEntryAt(entry);
  e->active = 0;
  e->threadId = 0;
  e->waiting = 0;
  const u32 arrival = e->arrivalEvent;
  zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
  // A render thread already waiting for this entry must not wait for ever.
  console::sysapi::SetEvent(arrival);
}

void ThreadSync::WaitForAll(u32 sync) {
  for (u32 i = 0; i < kMaxEntries; ++i) {
    const u32 entry = EntryAt(sync, i);
    // Entries change under the lock while a thread leaves; read them there.
    zix::kernel::RtlEnterCriticalSection(SyncLockOf(sync));
    const bool active = ThreadSyncEntryAt(entry)->active != 0;
    const u32 arrival = ThreadSyncEntryAt(entry)->arrivalEvent;
    zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
    if (!active) continue;
    console::sysapi::WaitForSingleObject(arrival, console::sysapi::kInfinite);
    zix::kernel::RtlEnterCriticalSection(SyncLockOf(sync));
    const bool stillActive = ThreadSyncEntryAt(entry)->active != 0;
    const bool waiting = ThreadSyncEntryAt(entry)->waiting != 0;
    zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
    // Diagnostic only: the thread found its release already signalled and went on.
    if (stillActive && !waiting) zix::kernel::DbgBreakPoint();
  }
}

void ThreadSync::ReleaseAll(u32 sync) {
  for (u32 i = 0; i < kMaxEntries; ++i) {
    zix::kernel::RtlEnterCriticalSection(SyncLockOf(sync));
    const ThreadSyncEntry* e = ThreadSyncEntryAt(EntryAt(sync, i));
    const bool active = e->active != 0;
    const u32 release = e->releaseEvent;
    zix::kernel::RtlLeaveCriticalSection(SyncLockOf(sync));
    if (active) console::sysapi::SetEvent(release);
  }
}

void ThreadSync::SetCallback(u32 sync, u32 routine, u32 argument, u32 slot) {
  Sync(sync)->callbackRoutines[slot] = routine;
  Sync(sync)->callbackArguments[slot] = argument;
}

void ThreadSync::RunCallbacks(u32 sync) {
  for (u32 slot = 0; slot < kCallbackSlots; ++slot) {
    const u32 routine = Sync(sync)->callbackRoutines[slot];
    if (routine != 0) guest::Call<void>(routine, static_cast<u32>(Sync(sync)->callbackArguments[slot]));
  }
}

GUEST_FUNCTION_AUTO(ThreadSync::DeletingDestructor);
GUEST_CLASS_TABLE(ThreadSyncTable, {ThreadSync::DeletingDestructor});

}  // namespace game
