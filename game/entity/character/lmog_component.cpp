#include "game/entity/character/lmog_component.h"

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

void LmogComponent::PlayMotion(u32 component, u32 recordId, u32 subKey1, u32 subKey2, f32 startPosition) {
  zix::EntityLog().debug("lMoG {:08X}: motion {} ({}, {}) from {} asked for; no motion layers to play it", component,
                         recordId, subKey1, subKey2, startPosition);
}

}  // namespace game
