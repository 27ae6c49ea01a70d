// The archive path of a resource id: "CHAR/" then the record id and the two-digit variant. A
// record may name another record whose files stand in for its own (its redirect byte); the path
// then names that record when its files are there.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"

namespace game {

// Bytes a path buffer needs: the longest path of a 32-bit id with its NUL fits.
inline constexpr u32 kResourcePathSize = 32;

// Takes the record id and the variant.
extern guest::Constant<char[13]> ResourcePathFormat;

// Writes the path of `id` (record id / 100, variant id % 100) into the kResourcePathSize bytes at
// `out`. Ids below 22500 follow their record's redirect: to a save slot's record when that slot
// is in use, to another record when the archive holds the redirected path. `table` is not read.
void FormatResourcePath(u32 table, u32 out, u32 id);

}  // namespace game
