// The screen framework's hold word: while it is positive, screens that hand their element's input
// on and take it back leave the element alone. The HMCl component and the request dialog write it
// (2 to hold, 0 to release).
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Global<be<s32>> FrameworkHoldWord;

}  // namespace game
