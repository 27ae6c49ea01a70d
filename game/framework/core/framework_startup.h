// The screen framework's start-up singleton word: the framework's start-up object once it is made,
// 0 before. Game audio only tests it for 0.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Global<be<u32>> FrameworkStartupSingleton;

}  // namespace game
