// The console system API's thread calls, as the game calls them.
#pragma once

#include "runtime/base/types.h"

namespace console::xapi {

// The calling thread's console thread id: non-zero, unique, the same for the thread's whole life.
u32 GetCurrentThreadId();

}  // namespace console::xapi
