// Marked record ids: ids of two reserved ranges that the keyed bank set in use lists with one of
// two sub-ids. Record names of such ids carry an extra text.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kMarkedIdRangeA[2] = {2700, 2799};
inline constexpr u32 kMarkedIdRangeB[2] = {3000, 3999};

// The keyed bank set in use, 0 while there is none.
extern guest::Global<be<u32>> CurrentBankSet;

// 1 when `id` lies in one of the two ranges and the bank set in use lists it with sub-id 20 or,
// failing that, 22; else 0. No effect.
u32 IsMarkedRecordId(u32 id);

}  // namespace game
