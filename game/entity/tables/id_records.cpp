#include "game/entity/tables/id_records.h"

#include <cmath>

#include "game/save/progress_model.h"
#include "runtime/base/number.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
// Until game data fills it, no id maps to a record.
const be<u16> (&EmptyIdRecordMap())[kIdRecordCount] {
  static be<u16> map[kIdRecordCount];
  for (auto& entry : map) entry = kNoIdRecord;
  return map;
}
}  // namespace

GUEST_DATA(be<u16>[kIdRecordCount], IdRecordMap, guest::kDataSegment, EmptyIdRecordMap());
// The rating is the mean of the seven percentages: their sum over 7, nothing added.
GUEST_CONST(be<f32>, RatingScale, guest::kDataSegment, 1.0f / 7.0f);
GUEST_CONST(be<f32>, RatingOffset, guest::kDataSegment, 0.0f);

namespace {
constexpr u32 kRatingStatBytes = 7;
constexpr u32 kMaximumRating = 100;
constexpr u32 kSaveSlotIds = 7;

// Whether the archive holds the resource. The resource paths are formatted by the table services,
// which are not part of this program yet; until then no resource is found and the look-up answers
// its fallback.
bool ResourceExists(u32) { return false; }
}  // namespace

u32 GetId225TableEntry(u32 id) { return id < kIdRecordCount ? static_cast<u32>((*IdRecordMap)[id]) : kNoIdRecord; }

u32 IsIndexBelow7(s32 id) { return id >= 0 && id < static_cast<s32>(kSaveSlotIds) ? 1 : 0; }

u32 LookupIdRecord(u32 id) { return GetIdRecord(id); }

u32 ComputeIdRecordRating(u32 record) {
  u32 sum = 0;
  for (u32 i = 0; i < kRatingStatBytes; ++i) sum += guest::Load8(record + i);
  const f32 f = std::fma(static_cast<f32>(sum), static_cast<f32>(*RatingScale), static_cast<f32>(*RatingOffset));
  const s32 p = guest::SaturatingCast<s32>(f);
  return p > 99 ? kMaximumRating : static_cast<u32>(p + 1);
}

u32 ComputeBuildRating(u32 record) { return ComputeIdRecordRating(record); }

u32 DivideBy100(u32 value) { return value / 100; }

u32 GetResourceSubIndex(u32 value) { return (value % 100) / 10; }

u32 ResolveArchiveResourceId(u32 recordId, u32 subIndex, u32 prefer2) {
  const u32 base = 100 * recordId + 10 * subIndex;
  if (recordId < kSaveSlotIds) return base;
  if (prefer2 != 0) {
    if (ResourceExists(base + 2)) return base + 2;
  } else {
    if (ResourceExists(base + 6)) return base + 6;
    if (ResourceExists(base + 5)) return base + 5;
  }
  if (subIndex == 0 || ResourceExists(base)) return base;
  return ResolveArchiveResourceId(recordId, 0, prefer2);
}

}  // namespace game
