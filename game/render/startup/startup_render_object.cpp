#include "game/render/startup/startup_render_object.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/handle_table.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, StartupRenderObjectInstance, guest::kDataSegment);
GUEST_GLOBAL(RenderStartObject, RenderStart, guest::kDataSegment);

namespace {
StartupRenderObject* StartupRenderAt(u32 object) { return guest::View<StartupRenderObject>(object); }
}  // namespace

u32 StartupRenderObject::Construct(u32 object, u32 data, u32 size) {
  StartupRenderObject* o = StartupRenderAt(object);
  o->data = data;
  o->size = size;
  o->library = 0;
  o->declarationTable = 0;
  o->bundleRequest = 0;
  o->effectsLoaded = 0;
  if (const u32 table = OperatorNew(sizeof(HandleTable))) {
    CreateVertexDeclarationTable(table, 0, kVertexDeclarationTableCount, 0);
    StartupRenderAt(object)->declarationTable = table;
  }
  if (const u32 library = OperatorNew(sizeof(ShaderLibrary))) {
    StartupRenderAt(object)->library = ShaderLibrary::Construct(library, ShaderLibrary::kDeclarationCapacity);
  }
  if (data != 0 && size != 0) {
    if (const u32 request = OperatorNew(sizeof(EffectBundleRequest))) {
      StartupRenderAt(object)->bundleRequest = EffectBundleRequest::Construct(request, data, size, 0);
    }
  }
  if (StartupRenderAt(object)->library == 0 || StartupRenderAt(object)->declarationTable == 0) {
    zix::RenderLog().error("Start-up render object: no room for the shader library or the declaration table");
  }
  *StartupRenderObjectInstance = object;
  return object;
}

void StartupRenderObject::Destruct(u32 object) {
  if (const u32 request = StartupRenderAt(object)->bundleRequest) {
    StartupRenderAt(object)->bundleRequest = 0;
    guest::CallVirtual<void>(request, 0, 1u);
  }
  if (const u32 library = StartupRenderAt(object)->library) {
    StartupRenderAt(object)->library = 0;
    ShaderLibrary::Destroy(library);
    FreeHeapBlock(library, 1);
  }
  if (const u32 table = StartupRenderAt(object)->declarationTable) {
    StartupRenderAt(object)->declarationTable = 0;
    DestroyVertexDeclarationTable(table);
    FreeHeapBlock(table, 1);
  }
  if (*StartupRenderObjectInstance == object) *StartupRenderObjectInstance = 0;
}

void CompleteDeviceSetup() {
  const u32 object = *StartupRenderObjectInstance;
  if (object == 0) return;
  const u32 request = StartupRenderAt(object)->bundleRequest;
  if (request == 0) {
    zix::RenderLog().warn("Start-up render object: the start-up file holds no effect bundle");
    return;
  }
  StartupRenderAt(object)->bundleRequest = 0;
  // The load deletes the request, except an empty bundle's, which is deleted here.
  ShaderLibrary::LoadEffectBundle(request);
  if (*EffectBundleRequestInstance == request) guest::CallVirtual<void>(request, 0, 1u);
  StartupRenderAt(object)->effectsLoaded = 1;
  const u32 library = StartupRenderAt(object)->library;
  zix::RenderLog().debug("Start-up render object: {} named effects loaded",
                         library != 0 ? static_cast<s32>(guest::View<ShaderLibrary>(library)->effects.count) : 0);
}

void DestroyStartupRenderObject() {
  if (const u32 object = *StartupRenderObjectInstance) {
    StartupRenderObject::Destruct(object);
    FreeHeapBlock(object, 1);
  }
  *StartupRenderObjectInstance = 0;
}

GUEST_FUNCTION_AUTO(CompleteDeviceSetup);

}  // namespace game
