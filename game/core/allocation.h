// The program's allocation entry points (the console's operator new, operator new[] and operator
// delete): blocks from the calling thread's current heap in its allocation direction. 0 when the
// heap has no room; never a stop or a report.
#pragma once

#include "runtime/base/types.h"

namespace game {

// A single-object block (kind 1).
u32 OperatorNew(u32 size);
// An array block (kind 2).
u32 OperatorNewArray(u32 size);
// Frees a block from either of them; 0 does nothing.
void OperatorDelete(u32 address);

}  // namespace game
