#include "game/entity/assembler/colour_scheme_record.h"

#include <cstddef>
#include <cstring>

#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/assembler/part_codes.h"
#include "game/entity/assembler/part_parameters.h"
#include "game/entity/tables/grid_table.h"
#include "game/save/progress_model.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

ColourSchemeRecord* PartRecordAt(u32 record) { return guest::View<ColourSchemeRecord>(record); }

// Colour words are stored alpha, red, green, blue; grid entries list a colour's bytes in another
// order, given here by their entry offsets from the most significant byte.
u32 EntryColour(u32 entry, u32 a, u32 r, u32 g, u32 b) {
  return static_cast<u32>(guest::Load8(entry + a)) << 24 | static_cast<u32>(guest::Load8(entry + r)) << 16 |
         static_cast<u32>(guest::Load8(entry + g)) << 8 | guest::Load8(entry + b);
}

// The four bytes at `source`, as they lie.
void CopyColourBytes(u32 destination, u32 source) {
  std::memmove(guest::HostAddress(destination), guest::HostAddress(source), 4);
}

bool PartIndexFits(const char* what, u32 index, u32 limit) {
  if (index < limit) return true;
  zix::EntityLog().warn("{}: index {} is outside 0..{}: the part record is left as it was", what, index, limit - 1);
  return false;
}

u32 PartTableOrAssemblers(u32 table) { return table != 0 ? table : GetRecordTableIfAssemblyReady(); }

bool IsPresent(u32 record) { return PartRecordAt(record)->kind != 0; }

bool IsLowBlockRecord(u32 record) {
  const ColourSchemeRecord* r = PartRecordAt(record);
  return IsPartCodeBelow31Million(static_cast<s32>(GetPartCode(r->kind, r->itemHead.variant))) != 0;
}

}  // namespace

void InitColourSchemeRecord(u32 record) {
  std::memset(guest::HostAddress(record), 0, kPartRecordSize);
  ColourSchemeRecord* r = PartRecordAt(record);
  r->key = kNoPartKey;
  r->itemHead.key = kNoPartKey;
  r->loadMark = 1;
  r->byte5 = 0xFF;
  r->byte6 = 0xFF;
  for (u8& slider : r->sliders) slider = kSliderNotSet;
  // The alpha byte of each of the nine colour words at 24..56.
  for (u32 offset = offsetof(ColourSchemeRecord, zoneColours); offset <= 56; offset += 4) {
    guest::Store8(record + offset, 0xFF);
  }
}

void ResetColourSchemeRecord(u32 record, u32) { InitColourSchemeRecord(record); }

u32 InitColourSchemeRecordAndReturn(u32 record) {
  InitColourSchemeRecord(record);
  return record;
}

void ColourSchemeRecord::SetByte3(u32 record, u32 value) { PartRecordAt(record)->byte3 = static_cast<u8>(value); }

void ColourSchemeRecord::SetClampedByte5(u32 record, s32 value) {
  PartRecordAt(record)->byte5 = static_cast<u8>(ClampToPartParameter(kPartParameterByteBounds, value));
}

void ColourSchemeRecord::SetByte6(u32 record, s32 value) {
  PartRecordAt(record)->byte6 = static_cast<u8>(ClampToPartParameter(kPartParameterByteBounds, value));
}

void ColourSchemeRecord::SetSubKind(u32 record, u32 value) { PartRecordAt(record)->subKind = static_cast<u8>(value); }

void ColourSchemeRecord::SetByte9(u32 record, u32 value) { PartRecordAt(record)->byte9 = static_cast<u8>(value); }

void ColourSchemeRecord::SetWord10(u32 record, s32 value) {
  PartRecordAt(record)->word10 = static_cast<u16>(ClampToPartParameter(kPartParameterWordBounds, value));
}

void ColourSchemeRecord::SetWord12(u32 record, u32 value) { PartRecordAt(record)->word12 = static_cast<u16>(value); }

void ColourSchemeRecord::SetWord14(u32 record, u32 value) { PartRecordAt(record)->word14 = static_cast<u16>(value); }

void ColourSchemeRecord::SetVariant(u32 record, u32 value) {
  PartRecordAt(record)->variantRow = static_cast<u8>(value);
}

void ColourSchemeRecord::SetByte17(u32 record, s32 value) {
  PartRecordAt(record)->byte17 = static_cast<u8>(ClampToPartParameter(kPartParameterFlagBounds, value));
}

void ColourSchemeRecord::SetClampedByte18(u32 record, s32 value) {
  PartRecordAt(record)->byte18 = static_cast<u8>(ClampToPartParameter(kPartParameterFlagBounds, value));
}

void SetByteArray20Entry(u32 record, u32 index, u32 value) {
  if (!PartIndexFits("SetByteArray20Entry", index, kPartZoneCount)) return;
  PartRecordAt(record)->sliders[index] = static_cast<u8>(value);
}

void ColourSchemeRecord::SetZoneColour(u32 record, u32 index, u32 colour) {
  if (!PartIndexFits("SetZoneColour", index, kPartZoneCount)) return;
  CopyColourBytes(record + offsetof(ColourSchemeRecord, zoneColours) + 4 * index, colour);
}

void ColourSchemeRecord::SetColourWord(u32 record, u32 index, u32 colour) {
  if (!PartIndexFits("SetColourWord", index, kPartZoneCount)) return;
  CopyColourBytes(record + offsetof(ColourSchemeRecord, colourWord) + 4 * index, colour);
}

void ColourSchemeRecord::SetWordFromSource(u32 record, u32 i, u32 j, u32 source) {
  // Each index alone first, so that their sum cannot wrap.
  if (!PartIndexFits("SetWordFromSource", i, kPartZoneCount) || !PartIndexFits("SetWordFromSource", j, kPartZoneCount) ||
      !PartIndexFits("SetWordFromSource", i + j, kPartZoneCount)) {
    return;
  }
  CopyColourBytes(record + offsetof(ColourSchemeRecord, layerColours) + 4 * (i + j), source);
}

void ColourSchemeRecord::SetLayerPattern(u32 record, u32 layer, s32 key, u32 table) {
  if (!PartIndexFits("SetLayerPattern", layer, kPartZoneCount)) return;
  PartItemHead& head = PartRecordAt(record)->itemHead;
  if (key == -1) {
    head.patternKeys[layer] = kNoPartKey;
    head.patternCategories[layer] = 0xFF;
    return;
  }
  const u32 parts = PartTableOrAssemblers(table);
  if (parts == 0) {
    zix::EntityLog().warn("SetLayerPattern: no part table: layer {} keeps its pattern", layer);
    return;
  }
  const u32 column = static_cast<u32>(guest::View<GridTable>(parts)->selectedColumn);
  // The look-ups give the cell's first item for a key the cell does not hold.
  const u32 item = GridTable::FindSelectedColumnItem(parts, 1, static_cast<u32>(key));
  const u32 extra = GridTable::GetSelectedColumnParams(parts, 1, static_cast<u32>(key));
  if (key < 0 || key >= kNoPartKey || GridTable::HasItem(parts, 1, column, static_cast<u32>(key)) == 0 || item == 0 ||
      extra == 0) {
    zix::EntityLog().warn("SetLayerPattern: pattern {} is not in column {} of the part table: layer {} keeps its "
                          "pattern",
                          key, column, layer);
    return;
  }
  PartRecordAt(record)->layerColours[layer] = EntryColour(extra, 16, 13, 14, 15);
  head.patternKeys[layer] = guest::View<GridItem>(item)->key;
  head.patternCategories[layer] = guest::Load8(extra + 2);
}

u32 ColourSchemeRecord::HasKind(u32 record) { return IsPresent(record) ? 1 : 0; }

void ColourSchemeRecord::SetColumn(u32 record, u32 column) {
  ColourSchemeRecord* r = PartRecordAt(record);
  r->kind = static_cast<u8>(column);
  for (u8& slider : r->sliders) slider = kSliderNotSet;
}

void ColourSchemeRecord::SetKeyAndItemHead(u32 record, u32 key, u32 head) {
  PartRecordAt(record)->key = static_cast<u16>(key);
  const u32 itemHead = record + offsetof(ColourSchemeRecord, itemHead);
  if (head != 0) {
    std::memmove(guest::HostAddress(itemHead), guest::HostAddress(head), kPartItemHeadSize);
    return;
  }
  const u32 item = GridTable::FindSelectedColumnItem(GetRecordTableIfAssemblyReady(), 0, key & 0xFFFF);
  if (item != 0) std::memmove(guest::HostAddress(itemHead), guest::HostAddress(item), kPartItemHeadSize);
  FillFromGridEntry(record, 0);
}

void ColourSchemeRecord::FillFromGridEntry(u32 record, u32 table) {
  const u32 parts = PartTableOrAssemblers(table);
  ColourSchemeRecord* r = PartRecordAt(record);
  const u32 entry = GridTable::GetSelectedColumnParams(parts, 0, r->key);
  if (entry == 0) return;
  for (u32 i = 0; i < kPartZoneCount; ++i) r->itemHead.zoneBounds[i] = guest::Load8(entry + 2 + i);
  for (u32 i = 0; i < kPartZoneCount; ++i) {
    const u32 group = entry + 13 + 4 * i;  // red, green, blue, alpha
    r->zoneColours[i] = EntryColour(group, 3, 0, 1, 2);
  }
  SetByte6(record, guest::Load8(entry + 29));
  r->colourWord = EntryColour(entry, 33, 30, 31, 32);
  r->itemHead.blendZones = guest::Load8(entry + 7);
  r->itemHead.byte_24 = guest::Load8(entry + 8);
}

void ColourSchemeRecord::Nothing() {}

void MakeEntryRecord(u32, u32 record, u32 column, u32 key, u32 variant, u32 subKind, u32 byte3) {
  InitColourSchemeRecord(record);
  ColourSchemeRecord::SetColumn(record, column);
  ColourSchemeRecord::SetKeyAndItemHead(record, key, 0);
  ColourSchemeRecord::SetVariant(record, variant);
  ColourSchemeRecord::SetSubKind(record, subKind);
  ColourSchemeRecord::SetByte3(record, byte3);
  ColourSchemeRecord::FillFromGridEntry(record, 0);
}

u32 IsLowBlockEntry(u32 record) { return IsLowBlockRecord(record) ? 1 : 0; }

u32 CountLowCodeRecords(u32 records) { return IsPresent(records) && IsLowBlockRecord(records) ? 1 : 0; }

s32 CountLowBlockEntriesOfPair(u32 pair) {
  s32 count = 0;
  for (u32 i = 0; i < 2; ++i) {
    const u32 record = pair + i * kPartRecordSize;
    if (!IsPresent(record)) break;
    if (IsLowBlockRecord(record)) ++count;
  }
  return count;
}

s32 EntryPairBalance(u32 pair) { return (IsPresent(pair) ? 1 : 0) - CountLowBlockEntriesOfPair(pair); }

void OrderEntryPair(u32 pair, u32 index) {
  if (index == 0) return;
  if (index != 1) {
    zix::EntityLog().warn("OrderEntryPair: entry {} is not one of the pair's two: the pair is left as it was", index);
    return;
  }
  ColourSchemeRecord first;
  std::memcpy(&first, guest::HostAddress(pair), kPartRecordSize);
  InitColourSchemeRecord(pair);
  u32 n = 0;
  const u32 chosen = pair + index * kPartRecordSize;
  if (IsPresent(chosen) && IsLowBlockRecord(chosen)) {
    CopyRecord100(pair + n * kPartRecordSize, chosen);
    ++n;
  }
  const bool firstHigh = first.kind != 0 &&
                         IsPartCodeBelow31Million(static_cast<s32>(GetPartCode(first.kind, first.itemHead.variant))) == 0;
  if (firstHigh) std::memcpy(guest::HostAddress(pair + n * kPartRecordSize), &first, kPartRecordSize);
}

}  // namespace game
