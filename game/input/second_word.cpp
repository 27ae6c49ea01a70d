#include "game/input/second_word.h"

#include "runtime/memory/guest_memory.h"

namespace game {

void SetSecondWord(u32 object, u32 value) { guest::Store32(object + 4, value); }

}  // namespace game
