// The game's texture object: a render object that owns up to three textures (2-D, cube, volume),
// remembers which kind it binds, its identifier and its size. Textures load from image files in
// memory or are made empty with a size and format. Dropped textures go to the deferred release
// queue, so that commands recorded before still find them alive.
#pragma once

#include "game/ctrp/render_object_bundle.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct RenderObject96 {
  // base.words: 0 width, 1 height, 2 width copy, 3 height copy, 4 kind, 5-7 the base's state.
  /*0x00*/ RenderObjectBase base;
  /*0x44*/ be<u32> pad_44[3];
  /*0x50*/ be<u32> texture2D;
  /*0x54*/ be<u32> textureCube;
  /*0x58*/ be<u32> textureVolume;
  /*0x5C*/ be<s32> lastWord;  // -1 after construction

  static constexpr u32 kWidth = 0, kHeight = 1, kWidthCopy = 2, kHeightCopy = 3, kKind = 4;
  enum Kind : u32 { k2D = 0, kCube = 1, kVolume = 2 };

  static u32 Construct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);
  // Slot 0. On a failed load (logged) the texture of that kind is 0 and the size 0; a texture of
  // that kind held before goes to the release queue.
  static void LoadFromFileInMemory(u32 object, u32 id, u32 data, u32 size, u32 kind);
  // Slot 1; `size` is the address of {width, height} or 0 (the size stays).
  static void Assign(u32 object, u32 id, u32 texture, u32 size);
  // Slot 2: the 2-D texture, else the volume texture, else the cube texture.
  static u32 GetTexture(u32 object);
  // Slot 3; `description` is {id, width, height, format, -, usage}.
  static void Create(u32 object, u32 description);
  // Slot 5.
  static void ReleaseTextures(u32 object);
  // Slot 6.
  static void Bind(u32 object, u32 sampler);
  static u32 GetTexture2D(u32 object);
  static u32 GetDataAddress(u32 object);
  static u32 LockLevel0(u32 object, u32 record);
  static void Unlock(u32 object);
  static void ReleaseData(u32 object, u32 flag);
  static void DoNothing(u32 object);
};
GUEST_OFFSET(RenderObject96, texture2D, 0x50);
GUEST_OFFSET(RenderObject96, lastWord, 0x5C);
GUEST_SIZE(RenderObject96, 96);

// A new RenderObject96 from the calling thread's heap, or 0.
u32 CreateRenderObject96();

// The mip-level count of every texture these objects load or create.
void SetRenderSetupGlobal(u32 value);
u32 GetRenderSetupGlobal();
extern guest::Constant<be<u32>> TextureMipLevels;

extern guest::ClassTable RenderObject96Table;

}  // namespace game
