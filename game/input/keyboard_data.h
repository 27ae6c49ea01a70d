// The on-screen keyboard's game data: its keys, their layout slots and labels, the 4 x 14 key grid,
// the scales of the key press effect, the place of the text cursor marker and the fixed texts.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kKeyCount = 42;
inline constexpr s32 kKeyGridRows = 4;
inline constexpr s32 kKeyGridColumns = 14;
inline constexpr u32 kLabelCount = 42;

// Key codes with their own action; every other key types its label.
inline constexpr s32 kKeyDone = 12;
inline constexpr s32 kKeyCursorLeft = 39;
inline constexpr s32 kKeySpace = 40;
inline constexpr s32 kKeyDelete = 41;
inline constexpr s32 kKeyCursorRight = 42;

// Layout slots of the text field and of the text cursor marker.
inline constexpr s32 kTextFieldSlot = 738;
inline constexpr s32 kTextMarkerSlot = 739;

struct KeyTableEntry {
  /*0x00*/ be<s32> code;
  /*0x04*/ be<s32> highlightSlot;  // shown while selected, -1 none
  /*0x08*/ be<s32> normalSlot;     // shown while not selected, -1 none
  /*0x0C*/ be<s32> faceSlot;       // the label, scaled by the press effect
  /*0x10*/ be<s32> extraSlot;      // also scaled by the press effect, -1 none
};
GUEST_SIZE(KeyTableEntry, 20);

struct KeyLabelEntry {
  /*0x00*/ be<s32> code;
  /*0x04*/ be<s32> labelIndex;  // -1: the key has no label text of its own
};
GUEST_SIZE(KeyLabelEntry, 8);

inline constexpr u32 kKeyLabelTextSize = 4;

struct KeyLabelText {
  char text[kKeyLabelTextSize];
};
GUEST_SIZE(KeyLabelText, kKeyLabelTextSize);

// One record per key.
extern guest::Constant<KeyTableEntry[kKeyCount]> KeyTable;
// Record i is key code i, so PressKey reaches a key's label by its code.
extern guest::Constant<KeyLabelEntry[kLabelCount]> KeyLabelTable;
extern guest::Constant<KeyLabelText[kLabelCount]> KeyLabelTexts;
// Row by row; a key wider or taller than one cell stands in every cell it covers.
extern guest::Constant<be<s32>[kKeyGridRows][kKeyGridColumns]> KeyGrid;

struct SpecialKey {
  /*0x00*/ be<s32> code;
  /*0x04*/ be<u32> stringId;
};
GUEST_SIZE(SpecialKey, 8);
// The five keys whose labels are localized: space, delete, cursor left, cursor right, done.
extern guest::Constant<SpecialKey[5]> SpecialKeys;

// Press effect: P the pop factor and rest scale of ordinary keys, S the rest scale of the special
// keys, Q the quantum at which scales compare.
extern guest::Constant<be<f32>> KeyPopScale;
extern guest::Constant<be<f32>> SpecialKeyRestScale;
extern guest::Constant<be<f32>> KeyScaleQuantum;
// Text cursor marker: H the share of the field's text width left of its position, E the offset
// and W the width of the marker after the last character.
extern guest::Constant<be<f32>> TextFieldAnchor;
extern guest::Constant<be<f32>> TextMarkerEndOffset;
extern guest::Constant<be<f32>> TextMarkerEndWidth;

extern guest::Constant<char[1]> DefaultEntryText;
extern guest::Constant<char[2]> SpaceText;
extern guest::Constant<char[2]> TildeText;
// Slot numbers that IsLayoutSlotReady looks its element's index up in.
inline constexpr u32 kReadySlotCount = 4;
extern guest::Constant<be<s32>[kReadySlotCount]> ReadySlotNumbers;

}  // namespace game
