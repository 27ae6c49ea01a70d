// What a CTRP block holds and what its loader takes for it: plain constants, so that the block
// builder of the tests and the sample tool writes blocks the game reads without the game.
//
// A block is little-endian: a 24-byte header {magic, version, arena size, u16 emitter count, u16,
// u32, u32}, a size block of 17 words (the record sizes the block was written with, by kind, then
// how many records of each kind it needs, then a word), the emitter chunks, each an 8-byte tag, a
// 48-byte emitter header and its tracks (an 8-byte tag, evaluator id, first and end frame, stored
// parameter count N, N floats, stored state size), and last a name-table chunk (an 8-byte tag, a
// 24-byte header {count, 16 bytes, word} and count 16-byte names).
#pragma once

#include "runtime/base/types.h"

namespace game::ctrp_format {

inline constexpr u32 kMagic = 0x43545250;  // "PRTC" as bytes
inline constexpr u32 kVersionLowest = 0x600;
inline constexpr u32 kVersionHighest = 0x700;
inline constexpr u32 kMaxEmitters = 64;
inline constexpr u32 kEvaluatorCount = 36;
// A track's parameters: the evaluator's signature gives at most this many; more stored are skipped.
inline constexpr u32 kMaxParams = 32;
// The chunk tags, compared up to their terminator.
inline constexpr char kEmitterTag[] = "EMIT";
inline constexpr char kTrackTag[] = "TRCK";
inline constexpr char kNameTableTag[] = "NAME";

// Record kinds of the size block, and the program's own sizes of them: root, emitter record,
// track, (none), element, an element's entries of all seven side arrays, name table, name.
inline constexpr u32 kRecordKinds = 8;
inline constexpr u32 kRecordSizes[kRecordKinds] = {288, 336, 48, 48, 144, 104, 288, 16};

// Side arrays: their entry sizes, and which one an evaluator or render type needs.
inline constexpr u32 kSideArrayCount = 7;
inline constexpr u32 kSideArrayEntrySizes[kSideArrayCount] = {64, 16, 4, 4, 8, 4, 4};
inline constexpr u32 kOrientedRenderType = 2;  // needs side array 0
inline constexpr u32 kNoSideArray = kSideArrayCount;
constexpr u32 SideArrayOfEvaluator(u32 evaluatorId) {
  switch (evaluatorId) {
    case 12:
      return 1;
    case 13:
      return 2;
    case 27:
      return 4;
    case 30:
      return 5;
    case 19:
    case 25:
    case 31:
      return 6;
    default:
      return kNoSideArray;
  }
}

}  // namespace game::ctrp_format
