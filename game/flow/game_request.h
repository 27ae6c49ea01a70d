// The request record screens hand to the game-side request owner (a question, a message, a colour
// edit): twelve words, of which the screens write the kind, the message id and the text list.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct GameRequest {
  be<s32> words[12];

  static constexpr u32 kKind = 0;       // 2: a question with texts, 8: a message
  static constexpr u32 kMessageId = 1;  // string id; 99999 by default
  static constexpr u32 kTextList = 6;   // the address of the screen's ten text buffer pointers
};
GUEST_SIZE(GameRequest, 48);

// Fills `record` with {0, 99999, 0, 0, 0, -1, 0, 0, 0, 180, 0, 0}; returns it.
u32 InitRequestRecord(u32 record);

}  // namespace game
