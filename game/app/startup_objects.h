// How the start-up code makes its objects: in the calling thread's current heap ("plain") or in
// heap 0 with the thread's heap put back afterwards; the block is kind 1, taken in the thread's
// allocation direction. A start-up object that cannot be made ends the title, named: nothing
// after start-up could run without it.
#pragma once

#include "runtime/base/types.h"

namespace game {

// A kind-1 block of `size` bytes in the current heap, or 0.
u32 AllocateStartupBlock(u32 size);
// The same in heap 0.
u32 AllocateStartupBlockInHeap0(u32 size);
// Returns `object`; a null one is logged with `what` and the title ends through the stop-error
// service.
u32 RequireStartupObject(u32 object, const char* what);

}  // namespace game
