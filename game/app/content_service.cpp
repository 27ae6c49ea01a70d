#include "game/app/content_service.h"

#include <cstddef>
#include <cstring>

#include "game/app/startup_objects.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>, ContentServiceInstance, 0x824B05FC);
GUEST_GLOBAL(be<u32>, DownloadStoreInstance, 0x824D48F0);

namespace {

ContentService* ContentServiceAt(u32 self) { return guest::View<ContentService>(self); }

// Slots of the member policy and the task policy, of a task and of the download store.
constexpr u32 kPolicyCreateItem = 1;
constexpr u32 kPolicyNoteAccepted = 2;
constexpr u32 kPolicyQueryMember = 3;
constexpr u32 kPolicyValueFor = 4;
constexpr u32 kTaskPolicyCheck = 2;
constexpr u32 kTaskPolicyPrepareA = 3;
constexpr u32 kTaskPolicyPrepareB = 4;
constexpr u32 kTaskPolicyQuery = 5;
constexpr u32 kTaskPolicyArgument = 6;
constexpr u32 kTaskFinished = 1;
constexpr u32 kTaskRun = 3;
constexpr u32 kStoreFrame = 1;
constexpr u32 kStoreQuery = 13;

constexpr u32 kReadyRecordState = 2;

u32 TaskAddress(u32 runner, u32 task) { return runner + 4 + (task - 1) * kAsyncTaskBytes; }

// Gives runner task 1-8 its configuration, even while another task runs.
void ConfigureRunnerTask(u32 runner, u32 task, u32 a, u32 b, u32 c, u32 d) {
  AsyncTask* t = guest::View<AsyncTask>(TaskAddress(runner, task));
  t->configuration[0] = a;
  t->configuration[1] = b;
  t->configuration[2] = c;
  t->configuration[3] = d;
}

// Starts runner task 1-8 when no task is current: it becomes the current one. 1, else 0 (also
// without a runner: the runner is made with the platform service clients and may be missing).
u32 StartRunnerTask(u32 self, u32 task) {
  const u32 runner = ContentServiceAt(self)->runner;
  if (runner == 0) return 0;
  AsyncTaskRunner* r = guest::View<AsyncTaskRunner>(runner);
  if (r->currentTask != 0) return 0;
  const u32 address = TaskAddress(runner, task);
  guest::View<AsyncTask>(address)->stepWord = 0;
  r->currentTask = address;
  return 1;
}

u32 ConfigureAndStart(u32 self, u32 task, u32 a, u32 b, u32 c, u32 d) {
  const u32 runner = ContentServiceAt(self)->runner;
  if (runner == 0) return 0;
  ConfigureRunnerTask(runner, task, a, b, c, d);
  return StartRunnerTask(self, task);
}

u32 CurrentTask(u32 self) {
  const u32 runner = ContentServiceAt(self)->runner;
  return runner != 0 ? static_cast<u32>(guest::View<AsyncTaskRunner>(runner)->currentTask) : 0;
}

u32 FindRecordState(u32 self, u32 kind, u32 id, bool* found) {
  const ContentRecordSet& set = ContentServiceAt(self)->records;
  *found = false;
  if (set.records == 0) return 0;
  for (u32 i = 0; i < set.count; ++i) {
    const ContentRecord* r = guest::View<ContentRecord>(set.records + i * sizeof(ContentRecord));
    if (r->kind == kind && r->id == id) {
      *found = true;
      return r->state;
    }
  }
  return 0;
}

u32 RecordReady(u32 self, u32 kind, u32 id) {
  bool found = false;
  const u32 state = FindRecordState(self, kind, id, &found);
  return found && state == kReadyRecordState ? 1 : 0;
}

u32 RecordPresent(u32 self, u32 kind, u32 id) {
  bool found = false;
  const u32 state = FindRecordState(self, kind, id, &found);
  return found && state != 0 ? 1 : 0;
}

const ContentMember* Member(u32 member) { return guest::View<ContentMember>(member); }

}  // namespace

u32 ContentService::Construct(u32 self) {
  RegisteredObject::Construct(self, 0, 1);
  ContentService* s = ContentServiceAt(self);
  s->base.classTable = ContentServiceTable.address();
  s->state = 0;
  s->extraMember = 0;
  s->memberPolicy = 0;
  s->taskPolicy = 0;
  std::memset(guest::HostAddress(self + offsetof(ContentService, items)), 0, sizeof(ContentItemTable));
  std::memset(guest::HostAddress(self + offsetof(ContentService, records)), 0, sizeof(ContentRecordSet));
  s->pairObject[0] = 0;
  s->pairObject[1] = 0;
  s->runner = 0;
  s->lastResult = 0;
  s->extraWord = 0;
  s->startArgument = 0;
  s->reserved[0] = 0;
  s->reserved[1] = 0;
  s->examinedCount = 0;
  // The policies, the runner, the pair object's set-up and the storage watcher are the platform
  // service clients' own objects; until those exist the words stay 0.
  s->storageWatcher = 0;
  for (auto& slot : s->members) slot = 0;
  return self;
}

void ContentService::Destruct(u32 self) {
  ContentService* s = ContentServiceAt(self);
  s->base.classTable = ContentServiceTable.address();
  // The registry deletes its listed objects when it goes, before the game services' teardown:
  // the published word is cleared here so that the teardown does not delete the service again.
  if (*ContentServiceInstance == self) *ContentServiceInstance = 0;
  s->storageWatcher = 0;
  if (const u32 policy = s->memberPolicy) {
    guest::CallVirtual<void>(policy, 0, 1u);
    ContentServiceAt(self)->memberPolicy = 0;
  }
  std::memset(guest::HostAddress(self + offsetof(ContentService, records)), 0, sizeof(ContentRecordSet));
  std::memset(guest::HostAddress(self + offsetof(ContentService, items)), 0, sizeof(ContentItemTable));
  RegisteredObject::Destruct(self);
}

void ContentService::DeletingDestructor(u32 self, u32 flags) {
  Destruct(self);
  if ((flags & 1) != 0) FreeHeapBlock(self, 1);
}

void ContentService::Update(u32 self) {
  const u32 store = *DownloadStoreInstance;
  if (const u32 task = CurrentTask(self)) {
    u32 finished = 0;
    if (*ContentServiceInstance != 0 && store != 0) {
      guest::CallVirtual<void>(task, kTaskRun);
      finished = guest::CallVirtual<u32>(task, kTaskFinished);
    }
    if (finished != 0) {
      ContentServiceAt(self)->lastResult = guest::View<AsyncTask>(task)->stepWord;
      const s32 state = ContentServiceAt(self)->state;
      if (state == 1) ContentServiceAt(self)->state = 2;
      if (state == 3) ContentServiceAt(self)->state = 0;
      guest::View<AsyncTaskRunner>(ContentServiceAt(self)->runner)->currentTask = 0;
    }
  }
  if (store != 0) guest::CallVirtual<void>(store, kStoreFrame);
}

u32 ContentService::Begin(u32 self, u32 argument) {
  ContentService* s = ContentServiceAt(self);
  s->startArgument = argument;
  s->lastResult = 0;
  s->extraWord = 0;
  u32 started = 0;
  if (s->state == 0) {
    started = ConfigureAndStart(self, 1, 0, 0, 0, 0);
  } else if (s->state == 2) {
    started = StartRunnerTask(self, 2);
  } else {
    return 0;
  }
  if (started == 0) return 0;
  ContentServiceAt(self)->state = 1;
  return 1;
}

u32 ContentService::BeginRelease(u32 self) {
  ContentServiceAt(self)->lastResult = 0;
  if (ContentServiceAt(self)->state != 2 || StartRunnerTask(self, 3) == 0) return 0;
  ContentServiceAt(self)->state = 3;
  return 1;
}

u32 ContentService::BeginPolicyTask(u32 self, u32 skipCheck) {
  ContentServiceAt(self)->lastResult = 0;
  const u32 policy = ContentServiceAt(self)->taskPolicy;
  if (ContentServiceAt(self)->state != 2 || policy == 0 || ContentServiceAt(self)->runner == 0) return 0;
  if (skipCheck == 0 && guest::CallVirtual<u32>(policy, kTaskPolicyCheck) == 0) return 0;
  guest::CallVirtual<u32>(policy, kTaskPolicyPrepareA);
  guest::CallVirtual<u32>(policy, kTaskPolicyPrepareB);
  const u32 argument = guest::CallVirtual<u32>(policy, kTaskPolicyArgument);
  return ConfigureAndStart(self, 5, argument, 0, 0, 0);
}

u32 ContentService::StartRunnerTask7(u32 self, u32 a, u32 b, u32 c, u32 d) {
  return ConfigureAndStart(self, 7, a, b, c, d);
}

u32 ContentService::StartRunnerTask8(u32 self, u32 a, u32 b, u32 c, u32 d) {
  return ConfigureAndStart(self, 8, a, b, c, d);
}

u32 ContentService::QueryCurrentTask(u32 self) {
  const u32 task = CurrentTask(self);
  return task != 0 ? guest::CallVirtual<u32>(task, kTaskFinished) : 1;
}

u32 ContentService::IsCurrentTaskWaiting(u32 self) {
  const u32 task = CurrentTask(self);
  return task != 0 && guest::CallVirtual<u32>(task, kTaskFinished) == 0 ? 1 : 0;
}

u32 ContentService::CallTaskPolicy(u32 self) {
  const u32 policy = ContentServiceAt(self)->taskPolicy;
  return policy != 0 ? guest::CallVirtual<u32>(policy, kTaskPolicyQuery) : 0;
}

u32 ContentService::IsReady(u32 self) { return ContentServiceAt(self)->state == 2 ? 1 : 0; }
u32 ContentService::GetLastResult(u32 self) { return ContentServiceAt(self)->lastResult; }
u32 ContentService::HasLastResult(u32 self) { return ContentServiceAt(self)->lastResult != 0 ? 1 : 0; }
u32 ContentService::GetStartArgument(u32 self) { return ContentServiceAt(self)->startArgument; }
void ContentService::SetExtraWord(u32 self, u32 value) { ContentServiceAt(self)->extraWord = value; }
u32 ContentService::GetExtraWord(u32 self) { return ContentServiceAt(self)->extraWord; }
u32 ContentService::GetPairObject(u32 self) { return self + offsetof(ContentService, pairObject); }

u32 ContentService::GetItem(u32 self, u32 index) {
  return index < kContentSlots ? static_cast<u32>(ContentServiceAt(self)->items.items[index]) : 0;
}

u32 ContentService::IsKind1RecordReady(u32 self, u32 id) { return RecordReady(self, 1, id); }
u32 ContentService::IsKind3RecordReady(u32 self, u32 id) { return RecordReady(self, 3, id); }
u32 ContentService::IsKind3RecordPresent(u32 self, u32 id) { return RecordPresent(self, 3, id); }
u32 ContentService::IsKind5RecordReady(u32 self, u32 id) { return RecordReady(self, 5, id); }
u32 ContentService::IsKind5RecordPresent(u32 self, u32 id) { return RecordPresent(self, 5, id); }

u32 ContentService::GetMaxMemberValue(u32 self) {
  u32 largest = 1;
  for (const auto& slot : ContentServiceAt(self)->members) {
    if (slot != 0 && Member(slot)->value > largest) largest = Member(slot)->value;
  }
  return largest;
}

u32 ContentService::IsMaxMemberValueBelowThreshold(u32 self) {
  const u32 store = *DownloadStoreInstance;
  const s32 threshold = store != 0 ? static_cast<s32>(guest::View<DownloadStore>(store)->threshold.get()) : 1;
  return static_cast<s32>(GetMaxMemberValue(self)) < threshold ? 1 : 0;
}

u32 ContentService::AnyMemberFlagged(u32 self) {
  for (const auto& slot : ContentServiceAt(self)->members) {
    if (slot != 0 && Member(slot)->flag != 0) return 1;
  }
  return 0;
}

u32 ContentService::HasMembers(u32 self) {
  for (const auto& slot : ContentServiceAt(self)->members) {
    if (slot != 0) return 1;
  }
  return 0;
}

u32 ContentService::HasMemberWithId(u32 self, u32 id) {
  for (const auto& slot : ContentServiceAt(self)->members) {
    if (slot != 0 && Member(slot)->id == id) return 1;
  }
  return 0;
}

u32 ContentService::GetMemberKeyMask(u32 self) {
  u32 mask = 0;
  for (const auto& slot : ContentServiceAt(self)->members) {
    if (slot == 0) continue;
    const u32 key = Member(slot)->key;
    if (key < kContentSlots) mask |= 1u << key;
  }
  return mask;
}

u32 ContentService::CompareMemberKeyMask(u32 self, u32 mask) {
  const u32 m = GetMemberKeyMask(self);
  if (m == mask) return 1;
  return (m & mask) == mask ? 3 : 2;
}

u32 ContentService::RebuildMembers(u32 self, u32 inputs) {
  ContentService* s = ContentServiceAt(self);
  for (auto& slot : s->members) slot = 0;
  s->examinedCount = 0;
  for (u32 i = 0; i < kContentSlots; ++i) {
    const u32 input = guest::Load32(inputs + 4 * i);
    if (input == 0) continue;
    const s32 key = static_cast<s32>(Member(input)->key.get());
    for (u32 j = 0; j < kContentSlots; ++j) {
      const u32 at = s->members[j];
      if (at == 0) {
        s->members[j] = input;
        break;
      }
      if (static_cast<s32>(Member(at)->key.get()) > key) {
        for (u32 k = kContentSlots - 1; k > j; --k) s->members[k] = static_cast<u32>(s->members[k - 1]);
        s->members[j] = input;
        break;
      }
    }
  }
  const u32 policy = s->memberPolicy;
  for (u32 j = 0; j < kContentSlots; ++j) {
    const u32 member = ContentServiceAt(self)->members[j];
    if (member == 0) continue;
    ContentServiceAt(self)->examinedCount = ContentServiceAt(self)->examinedCount + 1;
    if (policy != 0) {
      // The member's accept step takes the value and always accepts.
      guest::CallVirtual<u32>(policy, kPolicyValueFor, member);
      guest::CallVirtual<u32>(policy, kPolicyNoteAccepted, member, self + offsetof(ContentService, items));
    }
  }
  return ContentServiceAt(self)->examinedCount != 0 ? 1 : 0;
}

u32 ContentService::AnyMemberAccepted(u32 self) {
  const u32 policy = ContentServiceAt(self)->memberPolicy;
  if (ContentServiceAt(self)->examinedCount == 0 || policy == 0) return 0;
  u32 any = 0;
  for (u32 j = 0; j < kContentSlots; ++j) {
    const u32 member = ContentServiceAt(self)->members[j];
    if (member == 0) continue;
    const u32 items = self + offsetof(ContentService, items);
    if (guest::CallVirtual<u32>(policy, kPolicyQueryMember, member, items) != 0) any = 1;
  }
  return any;
}

u32 ContentService::ClearMembers(u32 self) {
  ContentService* s = ContentServiceAt(self);
  for (u32 j = kContentSlots; j-- > 0;) s->members[j] = 0;
  s->examinedCount = 0;
  std::memset(guest::HostAddress(self + offsetof(ContentService, records)), 0, sizeof(ContentRecordSet));
  s->extraMember = 0;
  return 1;
}

u32 ContentService::AddItem(u32 self, u32 argument) {
  ThreadHeapScope heap(0);
  const u32 policy = ContentServiceAt(self)->memberPolicy;
  if (policy == 0) return 0;
  const u32 item = guest::CallVirtual<u32>(policy, kPolicyCreateItem, argument);
  if (item == 0) return 0;
  bool added = false;
  if (*DownloadStoreInstance != 0) {
    ContentItemTable& items = ContentServiceAt(self)->items;
    bool sameKey = false;
    for (u32 i = 0; i < items.count && i < kContentSlots; ++i) {
      if (items.items[i] != 0 && guest::View<ContentItem>(items.items[i])->key == guest::View<ContentItem>(item)->key) {
        sameKey = true;
      }
    }
    if (items.count < kContentSlots && !sameKey) {
      items.items[items.count] = item;
      items.count = items.count + 1;
      added = true;
    }
  }
  if (!added) guest::CallVirtual<void>(item, 0, 1u);
  return added ? 1 : 0;
}

void CreateContentService() {
  const u32 block = AllocateStartupBlock(sizeof(ContentService));
  *ContentServiceInstance = block != 0 ? ContentService::Construct(block) : 0;
}

u32 IsContentServiceBusy() {
  const u32 service = *ContentServiceInstance;
  if (service == 0) return 0;
  // The storage watcher's busy word comes with the watcher; without one nothing is busy.
  return 0;
}

void SetDownloadStoreWord(u32 value) {
  if (const u32 store = *DownloadStoreInstance) guest::View<DownloadStore>(store)->firstDataWord = value;
}

u32 QueryDownloadStore() {
  const u32 store = *DownloadStoreInstance;
  return store != 0 ? guest::CallVirtual<u32>(store, kStoreQuery) : 0;
}

u32 HasDownloadFailed() {
  const u32 store = *DownloadStoreInstance;
  return store != 0 ? static_cast<u32>(guest::View<DownloadStore>(store)->failed) : 0;
}

GUEST_FUNCTION(0x82115B48, ContentService::QueryCurrentTask);
GUEST_FUNCTION(0x821164C8, ContentService::HasLastResult);
GUEST_FUNCTION(0x82115BA0, ContentService::IsMaxMemberValueBelowThreshold);
GUEST_FUNCTION(0x82115B08, HasDownloadFailed);
GUEST_FUNCTION_AUTO(ContentService::DeletingDestructor);
GUEST_FUNCTION_AUTO(ContentService::Update);
GUEST_FUNCTION_AUTO(ContentService::AddItem);
GUEST_CLASS_TABLE(ContentServiceTable,
                  {ContentService::DeletingDestructor, ContentService::Update, ContentService::AddItem});

}  // namespace game
