#include "game/core/locked_registry_word.h"

#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, LockedRegistryInstance, guest::kDataSegment);

u32 GetLockedRegistryReadyWord(u32 registry) {
  return registry != 0 ? guest::Load32(registry + kLockedRegistryReadyOffset) : 0;
}

}  // namespace game
