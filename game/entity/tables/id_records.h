// Record ids and resource ids: ids 0..6 name the save slots, 7..224 the fixed roster's records
// through a 225-entry map, 225 none. A resource id is 100 x record id + 10 x sub-index + variant.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kIdRecordCount = 225;
inline constexpr u32 kNoIdRecord = 512;

// Record id to template record; kNoIdRecord for none. Game data fills it.
extern guest::Constant<be<u16>[kIdRecordCount]> IdRecordMap;
extern guest::Constant<be<f32>> RatingScale;
extern guest::Constant<be<f32>> RatingOffset;

// Entry `id` of the map, 512 for an id above 224.
u32 GetId225TableEntry(u32 id);
// 1 for 0 <= id < 7.
u32 IsIndexBelow7(s32 id);
u32 LookupIdRecord(u32 id);
// From the sum of the first seven value bytes: at most 100.
u32 ComputeIdRecordRating(u32 record);
u32 ComputeBuildRating(u32 record);
u32 DivideBy100(u32 value);
u32 GetResourceSubIndex(u32 value);
// The resource id of (record id, sub-index) whose archive entry exists, falling back as the
// record's resources are laid out.
u32 ResolveArchiveResourceId(u32 recordId, u32 subIndex, u32 prefer2);

}  // namespace game
