// Part codes and the assembler's read-only part tables. A part code is a decimal number read in
// groups: the million group (code / 1,000,000, not reduced further), then the ten-thousands,
// hundreds and units groups of two digits each; divisions truncate toward zero and codes compare
// signed. 99,999,999 is no code. Codes below 31,000,000 form the low block.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPartKindCount = 11;  // kind 0 (no part) and the ten part kinds
inline constexpr u32 kPartCodeTableWords = 4 * kPartKindCount;
inline constexpr u32 kPartModelBlockCount = 52;
inline constexpr u32 kPartLayoutRowCount = kPartKindCount;
inline constexpr u32 kPartLayoutRowValues = 8;
inline constexpr u32 kNoPartCode = 99999999;
inline constexpr s32 kLowBlockCodeLimit = 31000000;

// Row `kind`: {limit, limit, code of item kind 0, code of item kind 1}.
extern guest::Constant<be<u32>[kPartCodeTableWords]> PartCodeTable;
// Entry b: the part kind that owns block b of a part model.
extern guest::Constant<be<u32>[kPartModelBlockCount]> PartBlockKindTable;
extern guest::Constant<be<u16>[kPartLayoutRowCount][kPartLayoutRowValues]> PartLayoutTable;

// Word 4 x kind + index of the part-code table; NoPartCode outside the table.
u32 GetPartCodeTableWord(u32 kind, u32 index);
// The code of item kind `variant` (0 or 1) of part kind `kind`: word 4 x kind + variant + 2.
// Other variants would read the next row's limits and, like a kind outside the table, give
// NoPartCode.
u32 GetPartCode(u32 kind, u32 variant);
u32 NoPartCode();
u32 IsPartCodeBelow31Million(s32 code);
// 1 when both codes have the same million group.
u32 SameCodeGroup(s32 a, s32 b);
// 1 when both codes agree above their last four digits.
u32 SameCodeGroup10000(s32 a, s32 b);
// tenThousands x 10,000 + hundreds x 100 + units + extra (32-bit wrap-around).
u32 ComposeCode(u32 units, u32 tenThousands, u32 hundreds, u32 extra);
// The sum of the groups whose drop flag is 0, each at its place value.
s32 KeepCodeGroups(s32 code, u32 dropMillion, u32 dropTenThousands, u32 dropHundreds, u32 dropUnits);
// 1 when entry `block` of the block-kind table is `kind`; 0 for a block outside 0..51.
u32 IsPartKindOfBlock(u32 kind, u32 block);
// 1 for kinds 1 to 7, whose images are composited with their colours.
u32 IsCompositedColourKind(u32 kind);
// Copies the eight u16 of layout row `row` to `destination` (16 bytes); a row outside the table
// gives eight zeros (logged).
void CopyPartLayoutRow(u32 row, u32 destination);

}  // namespace game
