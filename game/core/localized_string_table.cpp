#include "game/core/localized_string_table.h"

namespace game {

GUEST_GLOBAL(be<u32>, LocalizedStringTablePtr, 0x8247C878);

}  // namespace game
