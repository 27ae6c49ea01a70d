#include "game/entity/tables/record72_table.h"

namespace game {

GUEST_GLOBAL(be<u32>, Record72TablePtr, guest::kDataSegment);

}  // namespace game
