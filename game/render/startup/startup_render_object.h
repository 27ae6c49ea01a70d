// The render side's start-up object, built by the start-up's bring-up step on the start-up file
// the loader thread read: it makes the vertex-declaration table and the shader library and takes
// the effect bundle (entry 0 of the file) out of the file; CompleteDeviceSetup, run under the
// renderer lock, then makes the bundle's effects on the device. The render side's start object
// carries the ready word the start-up check waits for.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StartupRenderObject {
  /*0x00*/ be<u32> data;  // the start-up file, the loader's
  /*0x04*/ be<u32> size;
  /*0x08*/ be<u32> library;           // the ShaderLibrary made here
  /*0x0C*/ be<u32> declarationTable;  // the vertex-declaration table made here
  /*0x10*/ be<u32> bundleRequest;     // the bundle taken out of the file, until its effects are made
  /*0x14*/ be<u32> effectsLoaded;     // 1 once CompleteDeviceSetup loaded the bundle
  /*0x18*/ u8 pad_18[32];

  static u32 Construct(u32 object, u32 data, u32 size);
  // Releases the library's effects and declarations and both objects; the caller frees `object`.
  static void Destruct(u32 object);
};
GUEST_SIZE(StartupRenderObject, 56);

struct RenderStartObject {
  /*0x00*/ be<u32> ready;  // non-zero once the render side is up
};
GUEST_SIZE(RenderStartObject, 4);

extern guest::Global<be<u32>> StartupRenderObjectInstance;
extern guest::Global<RenderStartObject> RenderStart;

// Under the renderer lock: the bundle's effects are made on the device. Nothing without a
// start-up render object or a bundle.
void CompleteDeviceSetup();
// The shutdown's end of the object: destroyed, freed and unpublished.
void DestroyStartupRenderObject();

}  // namespace game
