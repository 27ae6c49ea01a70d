#include "game/entity/data/random_byte_table.h"

#include <utility>

#include "game/entity/play_state.h"

namespace game {

namespace {

// Every byte value once, in an order shuffled by a fixed generator: draws that reduce a byte
// modulo a small number then see each value about equally often, and the table is the same in
// every build.
const u8 (&ShuffledBytes())[kRandomByteCount] {
  static u8 bytes[kRandomByteCount];
  for (u32 i = 0; i < kRandomByteCount; ++i) bytes[i] = static_cast<u8>(i);
  u32 state = 0x2545F491u;
  for (u32 i = kRandomByteCount - 1; i > 0; --i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    std::swap(bytes[i], bytes[state % (i + 1)]);
  }
  return bytes;
}

}  // namespace

GUEST_DATA(u8[kRandomByteCount], RandomByteTable, guest::kDataSegment, ShuffledBytes());

u32 TakeRandomByte() {
  const u8 cursor = *RandomByteCursor;
  *RandomByteCursor = static_cast<u8>(cursor + 1);
  return (*RandomByteTable)[cursor];
}

}  // namespace game
