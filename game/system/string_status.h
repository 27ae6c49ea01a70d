// The status codes of the system layer's bounded string routines. On a failure status the
// destination is not written.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kStringOk = 0;
inline constexpr u32 kStringNullPointer = 1;
// A capacity of 0, or a text that does not fit: nothing is truncated.
inline constexpr u32 kStringNoRoom = 2;

}  // namespace game
