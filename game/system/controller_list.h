// The controller entry list: the pad device and a configured number of players' input states. It
// is a registry listener; its update-begin operation runs the pad device's update, before the
// registered objects' updates read the players.
#pragma once

#include "game/core/registry_listener.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The argument of ControllerList::Configure, and the list's own defaults.
struct ControllerSettings {
  /*0x00*/ be<u32> entryCount;
  /*0x04*/ be<u16> repeatDelay;         // updates a button is held before it repeats
  /*0x06*/ be<u16> repeatInterval;      // updates between repeats at first
  /*0x08*/ be<u16> repeatIntervalLate;  // updates between repeats once held past RepeatLateAfter
  /*0x0A*/ be<u16> repeatLateAfter;
};
GUEST_SIZE(ControllerSettings, 12);

struct ControllerList {
  /*0x00*/ RegistryListener base;
  /*0x04*/ be<u32> padDevice;
  /*0x08*/ be<u32> entries;  // array block of entryCount player addresses (0 where creation failed)
  /*0x0C*/ be<u32> entryCount;
  /*0x10*/ be<u16> repeatDelay;  // the players' SetButtons reads these four through their owner
  /*0x12*/ be<u16> repeatInterval;
  /*0x14*/ be<u16> repeatIntervalLate;
  /*0x16*/ be<u16> repeatLateAfter;
  /*0x18*/ be<u32> reserved;

  static void Destruct(u32 list);
  static void DeletingDestructor(u32 list, u32 flags);
  // Deletes the entries, then creates `settings`' count of players, each owned by the list, and
  // initialises the pad device.
  static void Configure(u32 list, u32 settings);
  static void DestroyEntries(u32 list);
  // Player `index`, or 0 outside 0 to count - 1 (logged once) or where its creation failed.
  static u32 GetEntry(u32 list, u32 index);
  // The registry's update-begin operation: the pad device reads the ports.
  static void Update(u32 list);
};
GUEST_OFFSET(ControllerList, repeatDelay, 0x10);
GUEST_SIZE(ControllerList, 0x1C);

extern guest::ClassTable ControllerListTable;
// The one list, 0 while there is none.
extern guest::Global<be<u32>> ControllerListInstance;

// Fills `settings` with the defaults {1, 18, 2, 2, 0}.
void InitControllerSettings(u32 settings);
// Makes and publishes the list with its pad device and no entries; 0 when the heap has no room.
u32 CreateControllerList();
// Player `index` of the published list; 0 without a list or outside its entries (logged once).
u32 GetEngineListEntry(u32 index);

// Forgets which one-time warnings were logged (tests).
void ResetControllerListWarnings();

}  // namespace game
