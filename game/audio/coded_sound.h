// Coded sounds: records and components name a sound by a small code, which a sorted table of the
// game's data turns into one of three sound ids, the entity choosing the variant.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct CodedSoundEntry {
  /*0x00*/ be<u32> code;
  /*0x04*/ be<u32> soundIdA;
  /*0x08*/ be<u32> soundIdB;
  /*0x0C*/ be<u32> soundIdC;
};
GUEST_SIZE(CodedSoundEntry, 16);

inline constexpr u32 kCodedSoundCount = 49;
// The code whose sound plays only while the game record's entry flag is set.
inline constexpr u32 kGatedSoundCode = 1800;

struct CodedSoundTableData {
  CodedSoundEntry entries[kCodedSoundCount];  // sorted by code
};

extern guest::Constant<CodedSoundTableData> CodedSoundTable;

// The sound id of `code` for `entity` (0 for none); kNoSoundIndex (222) for no sound.
u32 LookupCodedSound(u32 code, u32 entity);

}  // namespace game
