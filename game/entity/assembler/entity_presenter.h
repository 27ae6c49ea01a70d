// The entity presenter as screens reach it: while it exists and is active it presents an entity
// (the assembler's current one, or the first fighter) through its camera. Screens pick camera presets
// and preview items on the presented entity.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct EntityPresenter {
  /*0x00*/ be<u32> classTable;  // RegistryListener
  /*0x04*/ be<u32> active;
  /*0x08*/ be<u32> mode;        // 1, 3: the assembler's entity; 2: the global one
  /*0x0C*/ be<u32> loader;
  /*0x10*/ u8 camera[1];        // PresenterCamera, embedded
};
GUEST_OFFSET(EntityPresenter, camera, 0x10);

// A camera shot: a bone to raise the eye to (0 none), the eye, the view angles and the limits of
// the offsets the player may nudge the eye by.
struct CameraShot {
  /*0x00*/ be<u32> boneId;
  /*0x04*/ be<f32> eye[3];
  /*0x10*/ be<f32> angles[3];
  /*0x1C*/ be<f32> offsetMin[3];
  /*0x28*/ be<f32> offsetMax[3];
};
GUEST_SIZE(CameraShot, 52);

inline constexpr u32 kCameraPresetCount = 3;

struct PresenterCamera {
  // Its virtual ApplyShot (camera, CameraShot).
  static constexpr u32 kApplyShotSlot = 3;
  static constexpr u32 kPresetIndexOffset = 896;
  // Stores `index` as the camera's preset and applies shot `index` of the preset table of the
  // display's aspect (CameraPresetsB for the wide one); nothing for a null camera or an index
  // outside the table.
  static void ApplyPreset(u32 camera, u32 index);
};

// The presenter, 0 while there is none.
extern guest::Global<be<u32>> EntityPresenterInstance;
extern guest::Constant<CameraShot[kCameraPresetCount]> CameraPresetsA;
extern guest::Constant<CameraShot[kCameraPresetCount]> CameraPresetsB;

// The presenter's camera while the presenter exists and is active, else 0.
u32 GetActiveBlock16();
// The presented entity: modes 1 and 3 the assembler's current entity, mode 2 the first fighter
// (entry 0 of EntitySlotTable); 0
// without an active presenter.
u32 GetCurrentPrimaryEntryWord();

}  // namespace game
