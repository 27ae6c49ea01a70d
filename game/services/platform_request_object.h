// The platform request object: a 12-byte start-up singleton {class table, state, request code}
// through which the title and the splash screens ask the platform side for its start-up work.
// State 0 means a first request is needed, 9 idle; other states while a request is under way. The
// work itself is the object's class-table operation; without the singleton the platform side reads
// as idle and requests go nowhere.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPlatformRequestIdle = 9;

struct PlatformRequestObject {
  /*0x00*/ be<u32> classTable;  // slot 1: run the request of the current code
  /*0x04*/ be<u32> state;
  /*0x08*/ be<u32> requestCode;

  static constexpr u32 kRunSlot = 1;

  // Code 4, state 2, then the request runs.
  static void StartRequest(u32 object);
  // Code 1, state 1 (the menu's fighter slots and the platform work); the scene mode becomes 6.
  static void Poke(u32 object);
  // Code 5, state 1.
  static void QueueRequest(u32 object);
  // State 0, code 0.
  static void ResetRequestWords(u32 object);
};
GUEST_SIZE(PlatformRequestObject, 12);

extern guest::Global<be<u32>> PlatformRequestObjectInstance;

// The singleton's state; idle without the singleton.
u32 GetPlatformRequestState();

}  // namespace game
