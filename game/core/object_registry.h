// The per-frame object registry. Game objects list themselves under a category number: update
// categories hold RegisteredObjects, whose Update runs once per frame on the main game thread; draw
// categories hold RegisteredObjectSecondarys, drawn by the job workers in the middle of the frame
// pass or by scene renderers. Listeners and the current mode entry are called around the tables,
// and the mode entry may veto single categories.
#pragma once

#include "game/core/mutex.h"
#include "game/core/object_list.h"
#include "game/system/mode_list.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Bounds of an array of ObjectLists, one per category; the category number is the list's position.
struct CategoryTable {
  /*0x00*/ be<u32> begin;
  /*0x04*/ be<u32> capacityEnd;
  /*0x08*/ be<u32> end;

  u32 Count() const { return (end - begin) / sizeof(ObjectList); }
  u32 List(u32 category) const { return begin + category * sizeof(ObjectList); }
};
GUEST_SIZE(CategoryTable, 0x0C);

// Bounds of the array of draw-category handler words.
struct HandlerArray {
  /*0x00*/ be<u32> begin;
  /*0x04*/ be<u32> capacityEnd;
  /*0x08*/ be<u32> end;
};
GUEST_SIZE(HandlerArray, 0x0C);

struct ObjectRegistry {
  /*0x00*/ ObjectList listeners;
  /*0x10*/ ObjectList serialList;
  /*0x20*/ CategoryTable updateTable;
  /*0x2C*/ CategoryTable drawTable;
  /*0x38*/ HandlerArray drawHandlers;  // one handler address (or 0) per draw category
  /*0x44*/ ModeList modeList;          // its current entry drives the frame pass
  /*0x50*/ be<u32> updateArgument;     // passed to AllowUpdateCategory
  /*0x54*/ be<u32> drawArgument;       // passed to AllowDrawCategory
  /*0x58*/ be<u64> serialCounter;      // last serial handed to a SerialObject
  /*0x60*/ be<u32> updatePass;         // 1 while Process walks the update table
  /*0x64*/ be<u32> drawPass;           // 1 while the job workers draw inside Process
  /*0x68*/ Mutex lock;
  /*0x8C*/ be<u32> startedFlag;  // 1 once the start-up's bring-up has run

  // Class-table slots the registry calls on the objects it lists (after the deleting destructor, slot 0).
  static constexpr u32 kUpdateSlot = 1;             // RegisteredObject
  static constexpr u32 kDrawSlot = 1;               // RegisteredObjectSecondary
  static constexpr u32 kOnUpdateBeginSlot = 1;      // RegistryListener
  static constexpr u32 kOnUpdateEndSlot = 2;
  static constexpr u32 kOnFrameEndSlot = 3;
  static constexpr u32 kOnDrawCategorySlot = 1;     // draw-category handler

  static void Construct(u32 registry, u32 listenerCapacity);
  static void Destruct(u32 registry);

  // Table edits, under the registry lock.
  static void AddToTable1(u32 registry, u32 category, u32 object);
  static void RemoveFromTable1(u32 registry, u32 category, u32 object);
  static void AddToTable2(u32 registry, u32 category, u32 object);
  static void RemoveFromTable2(u32 registry, u32 category, u32 object);
  static void RemoveListener(u32 registry, u32 listener);
  // Deletes the category's handler, if any, and installs the new one.
  static void SetDrawCategoryHandler(u32 registry, u32 category, u32 handler);
  static void ClearDrawCategoryHandler(u32 registry, u32 category);

  // On the registry instance, without the lock.
  static void DeleteDrawCategoryHandlers();
  static void DeleteTable1Objects();
  static void DeleteTable2Objects();

  // The frame pass of the main game thread.
  static void Process(u32 registry);
  static void CompactTable1(u32 registry);
  static void CompactTable2(u32 registry);
  // Draws one category on the calling thread, without the lock and without its handler.
  static void DrawCategory(u32 registry, u32 category);
  // One job worker's share of the draw table: the categories the job manager assigns to `slot`.
  static void RunDrawWorkerPass(u32 registry, u32 slot);

  // Gives the table `count` categories, replacing its array when it holds fewer.
  static void ResizeCategoryTable(u32 table, u32 count);
  // Moves the registrations queued on another thread's pending list into the tables.
  static void FlushThreadList(u32 list);
};
GUEST_OFFSET(ObjectRegistry, serialCounter, 0x58);
GUEST_SIZE(ObjectRegistry, 144);

// The registry every operation without a registry argument works on; 0 when there is none.
extern guest::Global<be<u32>> ObjectRegistryInstance;

// Stores `value` in the registry's started flag; nothing without a registry.
void SetObjectRegistryFlag(u32 value);

inline ObjectRegistry* RegistryView(u32 registry) { return guest::View<ObjectRegistry>(registry); }

void CreateObjectRegistry(u32 listenerCapacity);
void ConfigureObjectRegistry(u32 updateCategories, u32 drawCategories, u32 updateCapacity, u32 drawCapacity,
                             u32 serialCapacity);
void SetRegistryDrawArgument(u32 value);
void DestroyObjectRegistry();
u32 GetDrawCategoryCount();
// Makes `first` update before `second` in update category `category` by exchanging their slots.
void OrderUpdateBefore(u32 category, u32 first, u32 second);

// Once per frame on the main game thread: flushes the pending lists, then runs the frame pass.
void UpdateObjectRegistry();
void DrawRegistryCategory(u32 category);
void RunDrawWorkerPass(u32 slot);

}  // namespace game
