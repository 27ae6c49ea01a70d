#include "game/entity/tables/id_records.h"

#include <cmath>
#include <cstring>

#include "game/entity/table_services/resource_path.h"
#include "game/save/progress_model.h"
#include "game/system/archive_index.h"
#include "game/system/string_utilities.h"
#include "game/system/utf8.h"
#include "runtime/base/number.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kMaximumRating = 100;
constexpr u32 kSaveSlotIds = 7;
constexpr u32 kFirstBuiltInCategoryId = 100;
constexpr u32 kLastId = kIdRecordCount - 1;
constexpr u8 kGateWithoutContent = 2;
constexpr u32 kNoRecordByte390 = 2;

enum IdCategory : u32 { kOtherId = 0, kBuiltInId = 1, kGatedId = 2, kSaveSlotId = 3 };

const IdRecord* IdRecordAt(u32 id) {
  const u32 record = GetIdRecord(id);
  return record != 0 ? guest::View<IdRecord>(record) : nullptr;
}

bool IdInRange(u32 id) { return id <= kLastId; }
bool IsBuiltInCategoryId(u32 id) { return id >= kFirstBuiltInCategoryId && id <= kLastId; }

// Whether the archive holds the resource's path.
bool IdResourceExists(u32 resourceId) {
  guest::StackFrame frame;
  const u32 path = frame.Alloc(kResourcePathSize);
  FormatResourcePath(0, path, resourceId);
  return FindArchiveEntry(path, 0) != 0;
}

}  // namespace

u32 GetId225TableEntry(u32 id) { return IdInRange(id) ? static_cast<u32>((*IdRecordMap)[id]) : kNoIdRecord; }

u32 GetId16TableEntry(u32 i) { return i < kId16TableSize ? static_cast<u32>((*Id16Table)[i]) : 0; }

u32 IsIdTableByteOne(u32 id) { return IdInRange(id) && (*IdByteTable)[id] == 1 ? 1 : 0; }

u32 LookupIdRecord(u32 id) { return GetIdRecord(id); }

u32 GetIdRecordCount() { return kIdRecordCount; }

u32 IsIndexBelow7(s32 id) { return id >= 0 && id < static_cast<s32>(kSaveSlotIds) ? 1 : 0; }

u32 GetIdRecordName(u32 id) {
  const u32 record = GetIdRecord(id);
  return record != 0 ? record + static_cast<u32>(offsetof(IdRecord, name)) : 0;
}

u32 GetIdRecordSubBlock(u32 id) {
  const u32 record = GetIdRecord(id);
  return record != 0 ? record + static_cast<u32>(offsetof(IdRecord, subBlock)) : 0;
}

u32 GetIdRecordByte390(u32 id) {
  const IdRecord* r = IdRecordAt(id);
  return r != nullptr ? r->byte390 : kNoRecordByte390;
}

u32 IsIdRecordFlag414Set(u32 id) {
  if (!IdInRange(id)) return 0;
  if (id < kSaveSlotIds) return 1;
  const IdRecord* r = IdRecordAt(id);
  return r != nullptr && r->flag414 != 0 ? 1 : 0;
}

u32 IsResourceIdRecordFlag414Set(u32 resourceId) { return IsIdRecordFlag414Set(resourceId / 100); }

u32 IsIdRecordFlag415Set(u32 id) {
  if (!IdInRange(id)) return 0;
  const IdRecord* r = IdRecordAt(id);
  return r != nullptr && r->contentGate != 0 ? 1 : 0;
}

u32 IsIdRecordContentGated(u32 id) {
  if (!IdInRange(id)) return 0;
  const IdRecord* r = IdRecordAt(id);
  return r != nullptr && r->contentGate != 0 && r->contentGate != kGateWithoutContent ? 1 : 0;
}

u32 IsIdRecordFlag416Set(u32 id) {
  const IdRecord* r = IdRecordAt(id);
  return r != nullptr && r->flag416 != 0 ? 1 : 0;
}

u32 IsIdRecordFlag417Set(u32 id) {
  const IdRecord* r = IdRecordAt(id);
  return r != nullptr && r->flag417 != 0 ? 1 : 0;
}

u32 IsUngatedBuiltInId(u32 id) { return IsBuiltInCategoryId(id) && IsIdRecordFlag415Set(id) == 0 ? 1 : 0; }

u32 IsIdRecordEnabled(u32 id) {
  const IdRecord* r = IdRecordAt(id);
  const bool flagged = IsUngatedBuiltInId(id) != 0 || IsIdRecordFlag415Set(id) != 0 || IsIdRecordFlag416Set(id) != 0;
  // A built-in id that the map does not lead to a record has no enabled byte to read: disabled.
  if (flagged) return r != nullptr && r->enabled == 1 ? 1 : 0;
  return id < kSaveSlotIds ? IsSaveSlotUsed(id) : 0;
}

u32 GetIdCategory(u32 id) {
  if (IsIdRecordFlag415Set(id) != 0) return kGatedId;
  if (id < kSaveSlotIds) return kSaveSlotId;
  return IsBuiltInCategoryId(id) ? kBuiltInId : kOtherId;
}

u32 HaveSameIdRecordValue400(u32 a, u32 b) {
  const IdRecord* ra = IdRecordAt(a);
  const IdRecord* rb = IdRecordAt(b);
  return ra != nullptr && rb != nullptr && ra->value400 == rb->value400 ? 1 : 0;
}

u32 ComputeIdRecordRating(u32 record) {
  u32 sum = 0;
  for (u32 i = 0; i < kIdRecordStatBytes; ++i) sum += guest::Load8(record + i);
  const f32 f = std::fma(static_cast<f32>(sum), static_cast<f32>(*RatingScale), static_cast<f32>(*RatingOffset));
  const s32 p = guest::SaturatingCast<s32>(f);
  return p > 99 ? kMaximumRating : static_cast<u32>(p + 1);
}

u32 ComputeBuildRating(u32 record) { return ComputeIdRecordRating(record); }

u32 CheckNameText(u32 text, u32 maxChars) {
  if (text == 0 || CountMultiByteChars(text) > maxChars) return DefaultRecordName.address();
  return text;
}

u32 GetRecordNameOrDefault(u32 record) {
  return record != 0 ? record + static_cast<u32>(offsetof(IdRecord, name)) : DefaultRecordName.address();
}

void SetRecordName(u32 record, u32 text) {
  if (record == 0 || text == 0) return;
  const u32 name = record + static_cast<u32>(offsetof(IdRecord, name));
  std::memset(guest::HostAddress(name), 0, kIdRecordNameSize);
  StringCopy(name, kIdRecordNameSize, CheckNameText(text, kIdRecordNameChars));
}

u32 GetIdRecordIndex(u32 resourceId) { return resourceId / 100; }

u32 DivideBy100(u32 value) { return value / 100; }

u32 ComposeResourceId(u32 recordId, u32 subIndex, u32 variant) { return 100 * recordId + 10 * subIndex + variant; }

u32 GetResourceSubIndex(u32 value) { return (value % 100) / 10; }

u32 Mod10(u32 value) { return value % 10; }

u32 IsBelow5000(u32 value) { return value < 5000 ? 1 : 0; }

u32 IsValue120(u32 value) { return value == 120 ? 1 : 0; }

u32 SelectLayoutConstant(u32 a, u32 b) {
  if (b == 0) return a != 0 ? 132 : 125;
  return a != 0 ? 182 : 175;
}

u32 ResolveArchiveResourceId(u32 recordId, u32 subIndex, u32 prefer2) {
  const u32 base = 100 * recordId + 10 * subIndex;
  if (recordId < kSaveSlotIds) return base;
  if (prefer2 != 0) {
    if (IdResourceExists(base + 2)) return base + 2;
  } else {
    if (IdResourceExists(base + 6)) return base + 6;
    if (IdResourceExists(base + 5)) return base + 5;
  }
  if (subIndex == 0 || IdResourceExists(base)) return base;
  return ResolveArchiveResourceId(recordId, 0, prefer2);
}

}  // namespace game
