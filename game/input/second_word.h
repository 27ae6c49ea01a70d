// Stores a value into an object's second word (the word at +4), for callers that hand over a
// screen word without knowing the object's layout.
#pragma once

#include "runtime/base/types.h"

namespace game {

void SetSecondWord(u32 object, u32 value);

}  // namespace game
