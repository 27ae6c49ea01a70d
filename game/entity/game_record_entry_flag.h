// The flag byte of the id-keyed record that the game record names as its current one.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The flag byte, or 0 when there is no such record.
u32 GameRecordEntryFlag();

}  // namespace game
