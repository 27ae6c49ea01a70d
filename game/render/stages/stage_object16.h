// The render stages' 16-byte object: a class table and three words, the last one cleared at
// construction.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct StageObject16 {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> words[2];
  /*0x0C*/ be<u32> lastWord;

  static u32 Construct(u32 object);
};
GUEST_SIZE(StageObject16, 16);

extern guest::ClassTable StageObject16Table;

// Allocates 16 bytes (kind 1, the calling thread's heap) and constructs a StageObject16 in them;
// 0, without construction, when the heap has no room.
u32 CreateRenderObject16();

}  // namespace game
