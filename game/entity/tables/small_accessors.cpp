#include "game/entity/tables/small_accessors.h"

#include <cstring>

#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
constexpr u8 kFiftyByte = 50;
}  // namespace

u32 GetRow20Entry(u32 table, u32 row, u32 column) { return table + 4 * (kRow20Width * row + column); }

void UnpackRow20Entry(u32 table, u32 output, u32 row, u32 column) {
  const u32 entry = GetRow20Entry(table, row, column);
  for (u32 i = 0; i < 4; ++i) guest::Store32(output + 4 * i, guest::Load8(entry + (i + 1) % 4));
}

void FillFifty22(u32 destination) { std::memset(guest::HostAddress(destination), kFiftyByte, kFifty22Size); }

}  // namespace game
