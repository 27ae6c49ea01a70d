#include "game/entity/assembler/entity_presenter.h"

#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/play_state.h"
#include "game/render/display_modes.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, EntityPresenterInstance, 0x824FE33C);
// The camera shots of the menu screens: 0 the free view, 1 the fitted part, 2 the item preview.
// Game data; the defaults look at the entity from in front at three distances.
GUEST_DATA(CameraShot[kCameraPresetCount], CameraPresetsA, 0x82470918,
           {CameraShot{{0}, {{0.0f}, {1.0f}, {-4.0f}}, {{0.0f}, {0.0f}, {0.0f}}, {{0.0f}, {0.0f}, {-1.0f}},
                       {{0.0f}, {0.0f}, {1.0f}}},
            CameraShot{{0}, {{0.0f}, {1.0f}, {-3.0f}}, {{0.0f}, {0.0f}, {0.0f}}, {{0.0f}, {0.0f}, {-1.0f}},
                       {{0.0f}, {0.0f}, {1.0f}}},
            CameraShot{{0}, {{0.0f}, {1.0f}, {-2.0f}}, {{0.0f}, {0.0f}, {0.0f}}, {{0.0f}, {0.0f}, {-1.0f}},
                       {{0.0f}, {0.0f}, {1.0f}}}});
// The same shots for the wide projection aspect.
GUEST_DATA(CameraShot[kCameraPresetCount], CameraPresetsB, 0x824709B8,
           {CameraShot{{0}, {{0.0f}, {1.0f}, {-4.5f}}, {{0.0f}, {0.0f}, {0.0f}}, {{0.0f}, {0.0f}, {-1.0f}},
                       {{0.0f}, {0.0f}, {1.0f}}},
            CameraShot{{0}, {{0.0f}, {1.0f}, {-3.5f}}, {{0.0f}, {0.0f}, {0.0f}}, {{0.0f}, {0.0f}, {-1.0f}},
                       {{0.0f}, {0.0f}, {1.0f}}},
            CameraShot{{0}, {{0.0f}, {1.0f}, {-2.5f}}, {{0.0f}, {0.0f}, {0.0f}}, {{0.0f}, {0.0f}, {-1.0f}},
                       {{0.0f}, {0.0f}, {1.0f}}}});

namespace {
EntityPresenter* P(u32 presenter) { return guest::View<EntityPresenter>(presenter); }
u32 ActivePresenter() {
  const u32 presenter = *EntityPresenterInstance;
  return presenter != 0 && P(presenter)->active != 0 ? presenter : 0;
}
}  // namespace

u32 GetActiveBlock16() {
  const u32 presenter = ActivePresenter();
  return presenter != 0 ? presenter + static_cast<u32>(offsetof(EntityPresenter, camera)) : 0;
}

u32 GetCurrentPrimaryEntryWord() {
  const u32 presenter = ActivePresenter();
  if (presenter == 0) return 0;
  switch (static_cast<u32>(P(presenter)->mode)) {
    case 1:
    case 3:
      return GetCurrentEntity(EntityAssembler::GetPrimary());
    case 2:
      return (*EntitySlotTable)[0];
    default:
      return 0;
  }
}

void PresenterCamera::ApplyPreset(u32 camera, u32 index) {
  if (camera == 0 || index >= kCameraPresetCount) return;
  guest::Store32(camera + kPresetIndexOffset, index);
  const u32 table = DisplayRecordData->aspectSelector == 1 ? CameraPresetsB.address() : CameraPresetsA.address();
  guest::CallVirtual<void>(camera, kApplyShotSlot, table + index * static_cast<u32>(sizeof(CameraShot)));
}

GUEST_FUNCTION(0x823C9DE0, GetActiveBlock16);
GUEST_FUNCTION(0x823C9E30, GetCurrentPrimaryEntryWord);
GUEST_FUNCTION(0x823CAEF8, PresenterCamera::ApplyPreset);

}  // namespace game
