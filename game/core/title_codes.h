// The game's title identifier on the console services, and the two small tables that turn a
// zero-based index into the code the platform service clients pass to the console services.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The game's own identifier. It is part of the game, not read from the executable.
inline constexpr u32 kGameTitleId = 0x5A4B0C01;

inline constexpr u32 kOneBasedCodeCount = 12;
inline constexpr u32 kCode5Count = 5;

extern guest::Constant<be<u32>[kOneBasedCodeCount]> OneBasedCodeTable;
extern guest::Constant<be<u32>[kCode5Count]> Code5Table;

u32 GetTitleId();
// index + 1 for index 0..11; 0 (logged) for an index beyond the table.
u32 IndexToOneBasedCode(u32 index);
// The index itself for 0..4; 0 (logged) for an index beyond the table.
u32 IndexToCode5(u32 index);

}  // namespace game
