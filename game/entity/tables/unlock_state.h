// Whether a catalogue record (a 116-byte record of groups 1 and 2, identified by group and key)
// comes with additional content, and whether that content is present and ready. Its content id
// is (group + 20) x 100,000 + key.
#pragma once

#include "runtime/base/types.h"

namespace game {

u32 CatalogueRecordContentId(u32 group, u32 key);
// 1 when the content service holds a kind-5 entry of the record's content id, or when the
// record of the key (first selector 0) marks itself as additional content; else 0.
u32 IsCatalogueRecordContentBacked(u32 group, u32 key);
// 1 when the record is content-backed and the content service holds its kind-5 entry ready.
u32 IsCatalogueRecordContentReady(u32 group, u32 key);

}  // namespace game
