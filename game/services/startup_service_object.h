// Start-up pieces of the platform clients: the start-up service object that the start-up check
// makes once, and the 32-byte screen render record that screens reset for full-screen drawing.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The service object holds the platform clients' start-up state; their code fills it as it
// arrives.
struct StartupServiceObject {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> words[3];

  static void DeletingDestructor(u32 object, u32 flags);
};
GUEST_SIZE(StartupServiceObject, 16);

extern guest::Global<be<u32>> StartupServiceObjectInstance;
extern guest::ClassTable StartupServiceObjectTable;

// Makes and publishes the object when its word is empty (in the current heap).
void EnsureStartupServiceObject();

// Resets the 32-byte render record to the full-screen mapping (scales 1.0, no offset) and stores
// `value` in its last word. Nothing for 0.
void InitRenderRecord32(u32 record, u32 value);

}  // namespace game
