#include "game/audio/sound_event.h"

#include "game/audio/glms_manager.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void TriggerSoundEvent(u32 target, u32 record) {
  if (record == 0) return;
  // The record's first four bytes: a short record is followed by bytes of its caller's, shown
  // only to tell the two forms apart in the log.
  zix::Logger("audio").debug("Sound event {} (record {:02X} {:02X} {:02X} {:02X}) for target {:08X}{}",
                             guest::Load8(record + 1), guest::Load8(record), guest::Load8(record + 1),
                             guest::Load8(record + 2), guest::Load8(record + 3), target,
                             GetGlmsManager() == 0 ? ": no sound manager" : "");
  // Playing belongs to the sound manager, which arrives with the game's audio.
}

}  // namespace game
