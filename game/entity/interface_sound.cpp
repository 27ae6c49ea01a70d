#include "game/entity/interface_sound.h"

#include "game/audio/sound_playback.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

u16 PlayInterfaceSound(s32 soundId) {
  zix::EntityLog().debug("Interface sound {}", soundId);
  return static_cast<u16>(PlaySoundById(static_cast<u32>(soundId)));
}

}  // namespace game
