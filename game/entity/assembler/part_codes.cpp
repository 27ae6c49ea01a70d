#include "game/entity/assembler/part_codes.h"

#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

const be<u32> (&PartCodeRows())[kPartCodeTableWords] {
  static be<u32> words[kPartCodeTableWords];
  for (u32 i = 0; i < 4; ++i) words[i] = kNoPartCode;
  for (u32 kind = 1; kind < kPartKindCount; ++kind) {
    words[4 * kind + 0] = kind * 1000000;
    words[4 * kind + 1] = kind * 1000000 + 999999;
    words[4 * kind + 2] = kind * 1000000 + 10000;
    words[4 * kind + 3] = (30 + kind) * 1000000 + 10000;
  }
  return words;
}

const be<u32> (&PartBlockKinds())[kPartModelBlockCount] {
  static be<u32> kinds[kPartModelBlockCount];
  for (u32 b = 0; b < kPartModelBlockCount; ++b) kinds[b] = 1 + b * (kPartKindCount - 1) / kPartModelBlockCount;
  return kinds;
}

const be<u16> (&PartLayoutRows())[kPartLayoutRowCount][kPartLayoutRowValues] {
  static be<u16> rows[kPartLayoutRowCount][kPartLayoutRowValues];
  for (u32 r = 0; r < kPartLayoutRowCount; ++r) {
    const u16 x = static_cast<u16>(256 * (r % 4));
    const u16 y = static_cast<u16>(256 * (r / 4));
    const u16 values[kPartLayoutRowValues] = {x, y, 256, 256, static_cast<u16>(x / 2), static_cast<u16>(y / 2), 128, 128};
    for (u32 i = 0; i < kPartLayoutRowValues; ++i) rows[r][i] = values[i];
  }
  return rows;
}

}  // namespace

// Game data. Ours: kind k's limits are its million block, item kind 0 is k,010,000 (low block) and
// item kind 1 is (30 + k),010,000 (high block); kind 0 holds no code.
GUEST_DATA(be<u32>[kPartCodeTableWords], PartCodeTable, guest::kDataSegment, PartCodeRows());
// Game data. Ours hands the 52 blocks to the ten kinds in runs, kind 1 first.
GUEST_DATA(be<u32>[kPartModelBlockCount], PartBlockKindTable, guest::kDataSegment, PartBlockKinds());
// Game data. Ours gives row r the cell (r mod 4, r / 4) of a grid of 256-texel cells: x, y, width,
// height, then the same cell at half size.
GUEST_DATA(be<u16>[kPartLayoutRowCount][kPartLayoutRowValues], PartLayoutTable, guest::kDataSegment,
           PartLayoutRows());

u32 GetPartCodeTableWord(u32 kind, u32 index) {
  if (kind >= kPartKindCount || index > 3) return kNoPartCode;
  return (*PartCodeTable)[4 * kind + index];
}

u32 GetPartCode(u32 kind, u32 variant) { return variant > 1 ? kNoPartCode : GetPartCodeTableWord(kind, variant + 2); }

u32 NoPartCode() { return kNoPartCode; }

u32 IsPartCodeBelow31Million(s32 code) { return code < kLowBlockCodeLimit ? 1 : 0; }

u32 SameCodeGroup(s32 a, s32 b) { return a / 1000000 == b / 1000000 ? 1 : 0; }

u32 SameCodeGroup10000(s32 a, s32 b) { return a / 10000 == b / 10000 ? 1 : 0; }

u32 ComposeCode(u32 units, u32 tenThousands, u32 hundreds, u32 extra) {
  return tenThousands * 10000u + hundreds * 100u + units + extra;
}

s32 KeepCodeGroups(s32 code, u32 dropMillion, u32 dropTenThousands, u32 dropHundreds, u32 dropUnits) {
  s32 kept = 0;
  if (dropUnits == 0) kept += code % 100;
  if (dropHundreds == 0) kept += (code / 100) % 100 * 100;
  if (dropTenThousands == 0) kept += (code / 10000) % 100 * 10000;
  if (dropMillion == 0) kept += code / 1000000 * 1000000;
  return kept;
}

u32 IsPartKindOfBlock(u32 kind, u32 block) {
  return block < kPartModelBlockCount && (*PartBlockKindTable)[block] == kind ? 1 : 0;
}

u32 IsCompositedColourKind(u32 kind) { return kind >= 1 && kind <= 7 ? 1 : 0; }

void CopyPartLayoutRow(u32 row, u32 destination) {
  if (row >= kPartLayoutRowCount) {
    zix::EntityLog().warn("part layout row {} is not in the table ({} rows): zeros given", row, kPartLayoutRowCount);
    for (u32 i = 0; i < kPartLayoutRowValues; ++i) guest::Store16(destination + 2 * i, 0);
    return;
  }
  for (u32 i = 0; i < kPartLayoutRowValues; ++i) guest::Store16(destination + 2 * i, (*PartLayoutTable)[row][i]);
}

}  // namespace game
