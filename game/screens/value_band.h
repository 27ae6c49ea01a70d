// The colour of a value band: screens of several families tint a 0..100 value by its band.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The global table record of the value's band: 70 up to 40, 71 up to 60, 72 up to 99, 73 from 100
// on (unsigned, so a negative value is in band 73).
u32 SelectTableEntryByValue(u32 value);

}  // namespace game
