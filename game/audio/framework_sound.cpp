#include "game/audio/framework_sound.h"

#include "runtime/cpu/call.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<u32>[kFrameworkSoundCount], FrameworkSoundTable, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, FrameworkSoundCallback, guest::kDataSegment);

void PlayFrameworkSoundId(u32 soundId, u32 value) {
  if (const u32 callback = *FrameworkSoundCallback) guest::Call<void>(callback, soundId, value);
}

void CallCategoryCallback(u32 category, u32 value) {
  if (category >= kFrameworkSoundCount) {
    zix::Logger("audio").warn("Framework sound category {} is outside the table", category);
    return;
  }
  PlayFrameworkSoundId((*FrameworkSoundTable)[category], value);
}

}  // namespace game
