#include "game/entity/game_record_entry_flag.h"

namespace game {

// The game record names no current record until the stage wiring that sets it is part of the game:
// there is no such record yet.
u32 GameRecordEntryFlag() { return 0; }

}  // namespace game
