// The first member of the game instance: state words that screens and the game flow consult,
// among them the playing user's slot, an enable flag and eight per-player presence flags.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct GameInstanceHeader {
  /*0x00*/ be<s32> userSlot;      // the controller that plays (pressed at the title); -1: none
  /*0x04*/ be<s32> word2;         // the title's last-seen player; -1 at the title's start
  /*0x08*/ be<u32> enabled;       // 1 while saved progress may be used
  /*0x0C*/ be<u32> saveTaskFlag;  // set by the save tasks; the title reads it as a detour signal
  /*0x10*/ be<u32> word5;         // cleared with saveTaskFlag
  /*0x14*/ be<u32> word6;
  /*0x18*/ be<u32> word7;
  /*0x1C*/ be<u32> word8;
  /*0x20*/ be<u32> presenceSummary[2];
  /*0x28*/ be<u32> presence[8];
  /*0x48*/ be<u32> saveSlot;   // the remembered save slot, 0..6
  /*0x4C*/ be<u32> word20[4];  // words 20 to 23

  // Writes the defaults and returns `header`.
  static u32 Construct(u32 header);
};
GUEST_OFFSET(GameInstanceHeader, presence, 0x28);
GUEST_OFFSET(GameInstanceHeader, saveSlot, 0x48);
GUEST_SIZE(GameInstanceHeader, 92);

void InitGameInstanceHeader(u32 header);

// `enabled` of the header (the game instance's first member) while the item-id table is absent or
// ready; 0 while it exists and is not ready. Callers read a non-zero answer as "the id table is
// ready and progress may be used".
u32 GetFlagWhenIdTableReady(u32 header);
void EnableGameInstanceHeader(u32 header);
void DisableGameInstanceHeader(u32 header);

}  // namespace game
