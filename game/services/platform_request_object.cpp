#include "game/services/platform_request_object.h"

#include "game/entity/actions/scene_host.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PlatformRequestObjectInstance, guest::kDataSegment);

namespace {
constexpr u32 kPokeSceneMode = 6;

PlatformRequestObject* RequestObjectAt(u32 object) { return guest::View<PlatformRequestObject>(object); }

void RunPlatformRequest(u32 object, u32 code, u32 state) {
  RequestObjectAt(object)->requestCode = code;
  RequestObjectAt(object)->state = state;
  guest::CallVirtual<void>(object, PlatformRequestObject::kRunSlot);
}
}  // namespace

void PlatformRequestObject::StartRequest(u32 object) { RunPlatformRequest(object, 4, 2); }

void PlatformRequestObject::Poke(u32 object) {
  *SceneModeWord = kPokeSceneMode;
  RunPlatformRequest(object, 1, 1);
}

void PlatformRequestObject::QueueRequest(u32 object) {
  RequestObjectAt(object)->requestCode = 5;
  RequestObjectAt(object)->state = 1;
}

void PlatformRequestObject::ResetRequestWords(u32 object) {
  RequestObjectAt(object)->state = 0;
  RequestObjectAt(object)->requestCode = 0;
}

u32 GetPlatformRequestState() {
  const u32 object = *PlatformRequestObjectInstance;
  return object != 0 ? static_cast<u32>(RequestObjectAt(object)->state) : kPlatformRequestIdle;
}

}  // namespace game
