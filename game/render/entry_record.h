// The record that describes one entry of the game's rosters: the game instance holds three banks
// of them and the screen framework's slot entries begin with one. It owns no memory; a byte copy
// copies all of it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kEntryRecordNoId = 51200;
inline constexpr u32 kEntryRecordTextSize = 97;
inline constexpr u32 kEntryRecordNumberTextSize = 8;

struct EntryRecord {
  /*0x000*/ u8 byteA;
  /*0x001*/ u8 byteB;
  /*0x002*/ u8 byteC;
  /*0x003*/ u8 byteD;
  /*0x004*/ u8 byteE;
  /*0x005*/ u8 pad_005[3];
  /*0x008*/ be<u32> wordA;
  /*0x00C*/ u8 byteF;
  /*0x00D*/ u8 byteG;
  /*0x00E*/ u8 pad_00E[2];
  /*0x010*/ be<u32> id;  // kEntryRecordNoId: none
  /*0x014*/ u8 byteH;
  /*0x015*/ u8 byteI;
  /*0x016*/ be<u16> halfA;
  /*0x018*/ be<u16> halfB;
  /*0x01A*/ be<u16> halfC;
  /*0x01C*/ be<u16> halfD;
  /*0x01E*/ u8 kept[12];  // left as they are by the defaults
  /*0x02A*/ u8 byteJ;
  /*0x02B*/ u8 byteK;
  /*0x02C*/ u8 byteL;
  /*0x02D*/ char name[kEntryRecordTextSize];
  /*0x08E*/ char subName[kEntryRecordTextSize];
  /*0x0EF*/ u8 pad_0EF;
  /*0x0F0*/ be<s32> wordB;
  /*0x0F4*/ be<u32> wordC;
  /*0x0F8*/ u8 byteM;
  /*0x0F9*/ char numberText[3][kEntryRecordNumberTextSize];
  /*0x111*/ u8 pad_111[3];

  // Writes the defaults and returns `record`.
  static u32 Construct(u32 record);
  static void SetName(u32 record, u32 text);
  static void SetSubName(u32 record, u32 text);
  // Each value as decimal text, or the placeholder for -1.
  static void SetNumberTexts(u32 record, s32 a, s32 b, s32 c);
};
GUEST_OFFSET(EntryRecord, id, 0x10);
GUEST_OFFSET(EntryRecord, name, 0x2D);
GUEST_OFFSET(EntryRecord, wordB, 0xF0);
GUEST_OFFSET(EntryRecord, numberText, 0xF9);
GUEST_SIZE(EntryRecord, 0x114);

// Writes every default (the two texts and the number texts cleared); the 12 kept bytes stay.
void InitEntryRecordDefaults(u32 record);

}  // namespace game
