#include "game/entity/cmad/marked_record_id.h"

namespace game {

GUEST_GLOBAL(be<u32>, CurrentBankSet, 0x8247C7E0);

namespace {

bool InRange(u32 id, const u32 (&range)[2]) { return id >= range[0] && id <= range[1]; }

}  // namespace

u32 IsMarkedRecordId(u32 id) {
  if (!InRange(id, kMarkedIdRangeA) && !InRange(id, kMarkedIdRangeB)) return 0;
  if (*CurrentBankSet == 0) return 0;
  // The bank set's search (sub-ids 20, then 22) arrives with the keyed bank sets; until then no
  // set can be installed and no id is marked.
  return 0;
}

}  // namespace game
