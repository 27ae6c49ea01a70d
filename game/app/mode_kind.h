// The program-wide mode kind: 1 from the system start-up until the first mode object stores its
// own kind (5, 6, 7 or the sequencer's value).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kStartupModeKind = 1;

extern guest::Constant<be<u32>> CurrentModeKind;

}  // namespace game
