// The content service: the singleton through which the game keeps track of the downloadable
// content on the storage devices. Its tasks, policies, records and storage watcher belong to the
// platform service clients; the class, its per-frame update, its 32 members sorted by key and the
// accessors are here, with the three accessors of the download store.
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kContentSlots = 32;

struct ContentItemTable {
  /*0x00*/ be<u32> count;
  /*0x04*/ be<u32> items[kContentSlots];
};
GUEST_SIZE(ContentItemTable, 132);

// Records of 16 bytes {kind, id, 0, state}; state 2 is ready.
struct ContentRecord {
  /*0x00*/ be<u32> kind;
  /*0x04*/ be<u32> id;
  /*0x08*/ be<u32> reserved;
  /*0x0C*/ be<u32> state;
};
GUEST_SIZE(ContentRecord, 16);

struct ContentRecordSet {
  /*0x00*/ be<u32> records;  // ContentRecord array, or 0
  /*0x04*/ be<u32> count;
  /*0x08*/ be<u32> words[2];
};
GUEST_SIZE(ContentRecordSet, 16);

// What the service reads of a member and of an item.
struct ContentMember {
  /*0x00*/ be<u32> id;
  /*0x04*/ be<u32> flag;
  /*0x08*/ be<u32> key;  // 0-31 for a valid member
  /*0x0C*/ be<u32> value;
};
struct ContentItem {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ be<u32> key;
};

// A runner task: class table (slot 1 finished query, slot 3 run), its step word and the
// configuration it was last given.
struct AsyncTask {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> stepWord;
  /*0x08*/ be<u32> configuration[4];
};
inline constexpr u32 kAsyncTaskBytes = 60;
// The runner: the current task, then its eight embedded tasks (runner tasks 1-8).
struct AsyncTaskRunner {
  /*0x00*/ be<u32> currentTask;
  /*0x04*/ u8 tasks[8 * kAsyncTaskBytes];
  /*0x1E4*/ u8 pad_1E4[28];
};
GUEST_SIZE(AsyncTaskRunner, 512);

struct ContentService {
  /*0x000*/ RegisteredObject base;
  /*0x010*/ be<s32> state;  // 0 idle, 1 a task runs, 2 ready, 3 releasing
  /*0x014*/ be<u32> extraMember;
  /*0x018*/ be<u32> memberPolicy;  // delete, create item, note accepted, query member, value for
  /*0x01C*/ be<u32> taskPolicy;
  /*0x020*/ ContentItemTable items;
  /*0x0A4*/ ContentRecordSet records;
  /*0x0B4*/ be<u32> pairObject[2];
  /*0x0BC*/ be<u32> runner;
  /*0x0C0*/ be<u32> lastResult;
  /*0x0C4*/ be<u32> extraWord;
  /*0x0C8*/ be<u32> startArgument;
  /*0x0CC*/ be<u32> reserved[2];
  /*0x0D4*/ be<u32> members[kContentSlots];
  /*0x154*/ be<u32> examinedCount;
  /*0x158*/ be<u32> storageWatcher;

  static constexpr u32 kUpdateSlot = 1;
  static constexpr u32 kAddItemSlot = 2;

  static u32 Construct(u32 self);
  static void Destruct(u32 self);
  static void DeletingDestructor(u32 self, u32 flags);
  static void Update(u32 self);

  // Task control: 1 started, 0 not (always 0 without a runner).
  static u32 Begin(u32 self, u32 argument);
  static u32 BeginRelease(u32 self);
  static u32 BeginPolicyTask(u32 self, u32 skipCheck);
  // Configure runner task 7 or 8 with the arguments (even while another task runs), then start it.
  static u32 StartRunnerTask7(u32 self, u32 a, u32 b, u32 c, u32 d);
  static u32 StartRunnerTask8(u32 self, u32 a, u32 b, u32 c, u32 d);
  static u32 QueryCurrentTask(u32 self);
  static u32 IsCurrentTaskWaiting(u32 self);
  static u32 CallTaskPolicy(u32 self);

  static u32 IsReady(u32 self);
  static u32 GetLastResult(u32 self);
  static u32 HasLastResult(u32 self);
  static u32 GetStartArgument(u32 self);
  static void SetExtraWord(u32 self, u32 value);
  static u32 GetExtraWord(u32 self);
  static u32 GetPairObject(u32 self);
  static u32 GetItem(u32 self, u32 index);

  static u32 IsKind1RecordReady(u32 self, u32 id);
  static u32 IsKind3RecordReady(u32 self, u32 id);
  static u32 IsKind3RecordPresent(u32 self, u32 id);
  static u32 IsKind5RecordReady(u32 self, u32 id);
  static u32 IsKind5RecordPresent(u32 self, u32 id);

  static u32 GetMaxMemberValue(u32 self);
  static u32 IsMaxMemberValueBelowThreshold(u32 self);
  static u32 AnyMemberFlagged(u32 self);
  static u32 HasMembers(u32 self);
  static u32 HasMemberWithId(u32 self, u32 id);
  static u32 GetMemberKeyMask(u32 self);
  // 1 equal; 3 every bit of `mask` present and more; 2 a bit of `mask` missing.
  static u32 CompareMemberKeyMask(u32 self, u32 mask);
  // `inputs`: 32 member pointers. 1 when at least one member was examined.
  static u32 RebuildMembers(u32 self, u32 inputs);
  static u32 AnyMemberAccepted(u32 self);
  static u32 ClearMembers(u32 self);
  // 1 when the item made from `argument` was added; an item not added is destroyed.
  static u32 AddItem(u32 self, u32 argument);
};
GUEST_OFFSET(ContentService, items, 0x20);
GUEST_OFFSET(ContentService, runner, 188);
GUEST_OFFSET(ContentService, lastResult, 192);
GUEST_OFFSET(ContentService, members, 0xD4);
GUEST_SIZE(ContentService, 348);

// What the service and its accessors read of the download store.
struct DownloadStore {
  /*0x0000*/ be<u32> classTable;  // slot 1 per-frame operation, slot 13 query
  /*0x0004*/ be<u32> firstDataWord;
  /*0x0008*/ u8 pad_0008[8];
  /*0x0010*/ be<u32> threshold;
  /*0x0014*/ u8 pad_0014[32780];
  /*0x8020*/ be<u32> failed;
};
GUEST_OFFSET(DownloadStore, failed, 32800);

extern guest::Global<be<u32>> ContentServiceInstance;
extern guest::Global<be<u32>> DownloadStoreInstance;
extern guest::ClassTable ContentServiceTable;

void CreateContentService();
// 0 without a service; else the storage watcher's busy answer, 0 without one.
u32 IsContentServiceBusy();
void SetDownloadStoreWord(u32 value);
u32 QueryDownloadStore();
u32 HasDownloadFailed();

}  // namespace game
