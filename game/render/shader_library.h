// The shader library: the one object that owns every named effect and every vertex declaration
// the game draws with. Effects arrive once, as the effect bundle (entry 0 of the shader pack):
// each bundle entry becomes a NamedEffectRecord (lower-case name, the effect, a sorted map from
// parameter names to parameter handles) bound into the named-effect table. Vertex declarations are
// added on demand, up to a fixed capacity. Users hold handles and re-resolve them before use.
//
// Look-ups (HandleList::FindByName, HandleList::FindByKey) and declaration adds take the library's
// lock, as render nodes and models are made on several threads at once; loading and release happen
// at start-up and shutdown, with nothing else drawing.
#pragma once

#include "game/render/handle_table.h"
#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ShaderLibrary {
  /*0x00*/ HandleList effects;
  /*0x08*/ HandleList declarations;  // count is the fixed capacity; free slots hold cleared handles
  /*0x10*/ be<u32> loaded;
  /*0x14*/ be<u32> effectPool;
  /*0x18*/ be<u32> heapIndex;

  static constexpr u32 kDeclarationCapacity = 128;

  static u32 Construct(u32 library, u32 declarationCapacity);
  static void ResetEffects(u32 library, u32 count);
  static void ReleaseEffects(u32 library);
  static void ReleaseAll(u32 library);
  static void Destroy(u32 library);
  // 1 when a new declaration took a free slot, 0 when every slot is in use.
  static u32 AddVertexDeclaration(u32 library, u32 elements);
  // Loads the bundle the request holds into the published library, then deletes the request
  // (an empty bundle frees its data and leaves the request and the effects as they are).
  static void LoadEffectBundle(u32 request);
};
GUEST_OFFSET(ShaderLibrary, declarations, 0x08);
GUEST_OFFSET(ShaderLibrary, heapIndex, 0x18);
GUEST_SIZE(ShaderLibrary, 28);

struct NamedEffectRecord {
  /*0x00*/ char name[16];  // lower case
  /*0x10*/ be<u32> effect;
  /*0x14*/ be<u32> parameterCount;
  /*0x18*/ be<u32> techniqueCount;
  /*0x1C*/ be<u32> parameterNames;    // parameterCount 16-byte names, ascending
  /*0x20*/ be<u32> parameterHandles;  // in the order of the names
  /*0x24*/ u8 pad_24[12];

  // The handle stored for the 16-byte name (compared exactly), or 0.
  static u32 FindParameter(u32 record, u32 name);
};
GUEST_OFFSET(NamedEffectRecord, effect, 0x10);
GUEST_OFFSET(NamedEffectRecord, parameterHandles, 0x20);
GUEST_SIZE(NamedEffectRecord, 48);

struct VertexDeclarationRecord {
  /*0x00*/ be<u32> declaration;
  /*0x04*/ be<u32> key;  // the element array it was made from
};
GUEST_SIZE(VertexDeclarationRecord, 8);

// Holds the loaded bundle between its loading from the shader pack and LoadEffectBundle.
struct EffectBundleRequest {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> bundleData;
  /*0x34*/ be<u32> bundleSize;

  // Loads entry 0 of the `size`-byte pack at `packData` into the temporary heap (none: data 0,
  // size 0) and publishes the request; the pack block is freed when `ownsData` is 1.
  static u32 Construct(u32 request, u32 packData, u32 size, u32 ownsData);
  static void DeletingDestructor(u32 request, u32 flags);
};
GUEST_OFFSET(EffectBundleRequest, bundleData, 0x30);
GUEST_SIZE(EffectBundleRequest, 56);

// Fills the record's effect, counts and parameter map from the effect.
void BuildParameterMap(u32 record, u32 effect);
// Sorts the 16-byte names from `first` to `last` inclusive, ascending by their bytes.
void SortNames16(u32 first, u32 last);

extern guest::Global<be<u32>> ShaderLibraryInstance;
extern guest::Global<be<u32>> EffectBundleRequestInstance;
extern guest::ClassTable EffectBundleRequestTable;

}  // namespace game
