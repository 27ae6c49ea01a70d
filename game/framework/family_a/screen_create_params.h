// The 47-word record every customisation menu screen is built from: registry categories, element
// arguments, the previous and the next screen type, the family's heap, the screen's element group.
// Words without a role of their own are copied with the record; the screens hand their cursor rows
// and a preselected item to the next screen in three of them (named below).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kScreenCreateParamsWords = 47;
inline constexpr u32 kFamilyAHeapIndex = 47;
inline constexpr s32 kScreenTypeCount = 28;  // factory types 0..27
inline constexpr s32 kNoScreenType = -1;

struct ScreenCreateParams {
  be<s32> words[kScreenCreateParamsWords];

  // Word roles.
  static constexpr u32 kStagedCategory = 0;     // 3
  static constexpr u32 kElementArgumentA = 1;   // 2
  static constexpr u32 kElementArgumentB = 2;   // -1; the game instance word for real screens
  static constexpr u32 kSecondaryCategory = 3;  // 51
  static constexpr u32 kPreviousType = 4;       // -1
  static constexpr u32 kType = 5;               // -1; in a next-screen record: nextScreenType
  static constexpr u32 kOpenerRow = 7;          // the item slot screen's row that opened a list
  static constexpr u32 kReturnRow = 9;          // the row a screen puts its cursor on when it opens
  static constexpr u32 kPreselectId = 10;       // the item id a list preselects (the handed argument)
  static constexpr u32 kLeavingBack = 42;       // -1; 0 leaving forward, 1 leaving back
  static constexpr u32 kHeapIndex = 43;         // 47
  static constexpr u32 kScreenCode = 44;        // the element group the screen draws; 0
  static constexpr u32 kLastWord = 46;          // 2

  s32 Get(u32 word) const { return words[word]; }
  void Set(u32 word, s32 value) { words[word] = value; }

  // Stores the defaults.
  static void Init(u32 record);
  // Copies words 2, 4..7, 9, 10..41 and 42..46; words 0, 1, 3 and 8 of `target` keep their values.
  static void CopyFrom(u32 target, u32 source);
};
GUEST_SIZE(ScreenCreateParams, 188);

// The HMCl selections of the menu screens: value 0 (most destructors) and value 53.
void HmclSelectDefault();
void HmclSelectPreset53();

}  // namespace game
