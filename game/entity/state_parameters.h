// The parameter blocks of an entity's state: 76 words that scripts and components write and the
// entity classes' per-frame code reads. Scripts address a word by a small parameter index, and
// SetStateParameter is the one place where such an index from the data becomes a word; code that
// knows its word uses a single-word setter instead.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kStateParameterWordCount = 76;

struct StateParameterBlock {
  /*0x000*/ be<u32> words[kStateParameterWordCount];
};
GUEST_SIZE(StateParameterBlock, 304);

// Words whose role other code shares.
inline constexpr u32 kStateParameterModeWord = 10;  // written by indices 10, 11 and 12 as 1, 2 or 4
// The root-height scale's modes: follow the partner's scale, a fixed scale of 1.0, a height shifted
// by the class constants, a height scaled about an offset.
inline constexpr u32 kStateParameterFollowPartnerWord = 23;
inline constexpr u32 kStateParameterFixedScaleWord = 24;
inline constexpr u32 kStateParameterShapingWord = 47;
inline constexpr u32 kStateParameterOffsetModeWord = 74;

// Writes the word that `index` selects; indices above 82 and the unassigned ones (32..37, 76..79)
// write nothing. Indices 10, 11 and 12 replace the mode word with 1, 2 or 4 (0 for value 0);
// 64 and 65 turn a first 1 into 5 and 14.
void SetStateParameter(u32 block, u32 index, u32 value);

// Plain stores of one word, also used on other structures whose word at the same place has the
// same width.
void SetParameterWord13(u32 block, u32 value);
void SetParameterWord17(u32 block, u32 value);
void SetParameterWord20(u32 block, u32 value);
void SetParameterWord22(u32 block, u32 value);
void SetParameterWord27(u32 block, u32 value);
void SetParameterWord36(u32 block, u32 value);
void SetParameterWord39(u32 block, u32 value);
void SetParameterWord40(u32 block, u32 value);
void SetParameterWord41(u32 block, u32 value);
void SetParameterWord45(u32 block, u32 value);
void SetParameterWord48(u32 block, u32 value);

}  // namespace game
