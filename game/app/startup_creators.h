// The start-up singletons of the other subsystems and the game records' defaults, made in a fixed
// order on the main game thread before the first frame.
#pragma once

namespace game {

// Heap 0 current throughout; restores the caller's heap.
void CreateStartupSingletons();
// The defaults of the game instance's records and of the global game record.
void InitGameRecordDefaults();

// The creators: each makes its singleton in the current heap and publishes it (0 without room).
void CreateRecordTable116();
void CreateRecordDirectory();

}  // namespace game
