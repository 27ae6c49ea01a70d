#include "game/entity/table_services/requirement_code.h"

namespace game {

u32 MapRequirementCode(u32 code) { return code >= 1 && code <= 16 ? code - 1 : kNoRequirementLevel; }

}  // namespace game
