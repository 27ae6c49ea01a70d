// Little-endian numbers inside data blocks made on little-endian tools (packs and their entry
// codings), read byte by byte so the data needs no alignment.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline u16 ReadLE16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

inline u32 ReadLE32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

}  // namespace game
