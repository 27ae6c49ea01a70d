// The id table's test of (group, key) pairs, which decides whether a record may be listed.
#pragma once

#include "runtime/base/types.h"

namespace game {

// 1 when the id table accepts the pair, else 0; no effect. 0 while there is no id table.
u32 IsIdPairAvailable(u32 group, u32 key);

}  // namespace game
