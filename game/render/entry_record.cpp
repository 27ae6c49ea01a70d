#include "game/render/entry_record.h"

#include <cstddef>

#include "game/core/memory_block.h"
#include "game/system/format_string.h"
#include "game/system/string_utilities.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

GUEST_DATA(char[3], EntryNumberFormat, guest::kDataSegment, "%d");
// Shown where a number is not known.
GUEST_DATA(char[4], EntryNumberPlaceholder, guest::kDataSegment, "---");

EntryRecord& At(u32 record) { return *guest::View<EntryRecord>(record); }

}  // namespace

u32 EntryRecord::Construct(u32 record) {
  InitEntryRecordDefaults(record);
  return record;
}

void InitEntryRecordDefaults(u32 record) {
  EntryRecord& r = At(record);
  r.byteA = 0;
  r.byteB = 0;
  r.byteC = 2;
  r.byteD = 0;
  r.byteE = 6;
  r.wordA = 0;
  r.byteF = 0;
  r.byteG = 0;
  r.id = kEntryRecordNoId;
  r.byteH = 0;
  r.byteI = 0;
  r.halfA = 0;
  r.halfB = 0;
  r.halfC = 0;
  r.halfD = 0;
  r.byteJ = 255;
  r.byteK = 0;
  r.byteL = 0;
  ZeroMemory(record + offsetof(EntryRecord, name), kEntryRecordTextSize);
  ZeroMemory(record + offsetof(EntryRecord, subName), kEntryRecordTextSize);
  r.wordB = -1;
  r.wordC = 0;
  r.byteM = 0;
  ZeroMemory(record + offsetof(EntryRecord, numberText), sizeof(r.numberText));
}

void EntryRecord::SetName(u32 record, u32 text) {
  StringCopy(record + offsetof(EntryRecord, name), kEntryRecordTextSize, text);
}

void EntryRecord::SetSubName(u32 record, u32 text) {
  StringCopy(record + offsetof(EntryRecord, subName), kEntryRecordTextSize, text);
}

void EntryRecord::SetNumberTexts(u32 record, s32 a, s32 b, s32 c) {
  const s32 values[3] = {a, b, c};
  for (u32 i = 0; i < 3; ++i) {
    const u32 text = record + offsetof(EntryRecord, numberText) + i * kEntryRecordNumberTextSize;
    ZeroMemory(text, kEntryRecordNumberTextSize);
    if (values[i] == -1) {
      StringCopy(text, kEntryRecordNumberTextSize, EntryNumberPlaceholder.address());
    } else {
      FormatString(text, kEntryRecordNumberTextSize, EntryNumberFormat.address(), values[i]);
    }
  }
}

}  // namespace game
