// Drawing a set-up model part by part into the calling thread's command list, the texture lists
// that swap a model's textures in and out, and the small helpers the draw programs use around it.
#include <cstring>
#include <algorithm>

#include "game/render/model_fill_once.h"
#include "game/render/model_instance.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_setup_state.h"
#include "game/render/render_state_block.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {
constexpr u32 kMorphVertexStride = 12;
constexpr u32 kTriangleStrip = 6;

// True when vertex array `k` comes from the second buffer set.
bool UsesSecondSet(const ModelInstance* m, u32 k) {
  return m->altBuffersEnabled != 0 && k < 32 && ((m->altBufferMask >> k) & 1u) != 0 && m->altVertexBuffers != 0;
}

u32 BufferOf(const ModelInstance* m, u32 p, u32 k, u32* stride) {
  const bool second = UsesSecondSet(m, k);
  const u32 formats = second && m->altPartFormats != 0 ? static_cast<u32>(m->altPartFormats) : static_cast<u32>(m->partFormats);
  if (stride != nullptr) *stride = guest::View<PartFormat>(formats + p * sizeof(PartFormat))->stride;
  const u32 list = guest::Load32((second ? m->altVertexBuffers : m->vertexBuffers) + 4 * p);
  return list != 0 ? guest::Load32(list + 4 * k) : 0;
}

u32 TextureName(u32 object, u32 i) {
  const u32 data = ModelDataOf(ModelInstanceAt(object)->base.resource);
  return guest::View<ModelData>(data)->textureNames + 16 * i;
}

u32 TextureCount(u32 object) {
  const u32 resource = ModelInstanceAt(object)->base.resource;
  if (resource == 0) return 0;
  return guest::View<ModelData>(ModelDataOf(resource))->textureCount;
}

}  // namespace

void ModelInstance::BindPartStream(u32 object, u32 p, u32 stream, u32 k, u32 offset) {
  u32 stride = 0;
  const u32 buffer = BufferOf(ModelInstanceAt(object), p, k, &stride);
  RenderCommandQueue::Push14(0, stream, buffer, offset, stride);
}

u32 ModelInstance::DrawPart(u32 object, u32 p) {
  const ModelInstance* m = ModelInstanceAt(object);
  // A part set-up has not built records nothing.
  if (m->base.resource == 0 || p >= m->partCount || m->indexBuffers == 0 || m->vertexBuffers == 0 ||
      guest::Load32(m->indexBuffers + 4 * p) == 0 || guest::Load32(m->vertexBuffers + 4 * p) == 0) {
    return 0;
  }
  const u32 data = ModelDataOf(m->base.resource);
  const ModelPart* r = guest::View<ModelPart>(guest::View<ModelData>(data)->parts + p * sizeof(ModelPart));
  const u32 arrays = r->vertexArrayCount;
  BindPartStream(object, p, 0, 0, 0);
  m = ModelInstanceAt(object);
  if (const u32 morph = m->base.morphState) {
    const u32 sets = guest::Load32(morph - 4);
    const u32 set = r->morphSetIndex;
    const MorphStateEntry* first = guest::View<MorphStateEntry>(morph);
    if (set < sets) {
      const MorphStateEntry* e = guest::View<MorphStateEntry>(morph + set * sizeof(MorphStateEntry));
      const s32 n = first->activeCount;
      if (e->enabled != 0 && n >= 1 && e->targets != 0) {
        // Streams beyond the part's morph targets would name arrays it does not have.
        const u32 streams = std::min<u32>(static_cast<u32>(n), arrays - 1);
        for (u32 d = 1; d <= streams; ++d) {
          const u32 k = guest::Load32(e->targets + 4 * (d - 1)) + 1;
          if (k == 0 || k >= arrays) continue;
          RenderCommandQueue::Push14(0, d, BufferOf(ModelInstanceAt(object), p, k, nullptr), 0, kMorphVertexStride);
        }
      }
    }
  }
  m = ModelInstanceAt(object);
  RenderCommandQueue::Push12(0, guest::Load32(m->indexBuffers + 4 * p));
  RenderCommandQueue::Push15(0, kTriangleStrip, 0, 0, guest::Load16(m->indexCounts + 2 * p) - 2u);
  return 1;
}

void ModelInstance::BindMissingTextures(u32 object, u32 list) {
  if (ModelInstanceAt(object)->base.textureHandles == 0 || list == 0) return;
  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  const u32 count = TextureCount(object);
  for (u32 i = 0; i < count; ++i) {
    const u32 handle = ModelInstanceAt(object)->base.textureHandles + i * sizeof(Handle);
    HandleTable::Resolve(handle);
    if (guest::View<Handle>(handle)->object != 0) continue;
    CopyName16(name, TextureName(object, i));
    HandleList::FindByNameB(handle, list, name);
    if (IsSpecialTextureName(object, name) != 0) ModelInstanceAt(object)->base.specialTextureBound = 1;
  }
}

void ModelInstance::ApplyTextureList(u32 object, u32 list) {
  if (list == 0 || ModelInstanceAt(object)->base.textureHandles == 0) return;
  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  const u32 found = frame.Alloc(sizeof(Handle));
  const u32 count = TextureCount(object);
  for (u32 i = 0; i < count; ++i) {
    CopyName16(name, TextureName(object, i));
    HandleList::FindByNameB(found, list, name);
    HandleTable::Resolve(found);
    if (guest::View<Handle>(found)->object == 0) continue;
    std::memcpy(guest::HostAddress(ModelInstanceAt(object)->base.textureHandles + i * sizeof(Handle)),
                guest::HostAddress(found), sizeof(Handle));
    if (IsSpecialTextureName(object, name) != 0) ModelInstanceAt(object)->base.specialTextureBound = 1;
  }
}

void ModelInstance::RemoveTextureList(u32 object, u32 list) {
  if (list == 0 || ModelInstanceAt(object)->base.textureHandles == 0) return;
  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  const u32 found = frame.Alloc(sizeof(Handle));
  const u32 count = TextureCount(object);
  for (u32 i = 0; i < count; ++i) {
    CopyName16(name, TextureName(object, i));
    HandleList::FindByNameB(found, list, name);
    HandleTable::Resolve(found);
    if (guest::View<Handle>(found)->object == 0) continue;
    Handle::Clear(ModelInstanceAt(object)->base.textureHandles + i * sizeof(Handle));
    if (IsSpecialTextureName(object, name) != 0) ModelInstanceAt(object)->base.specialTextureBound = 0;
  }
}

void ApplyRenderStateBlock(u32 block) {
  const u32 r = *RenderStateBlockInstance;
  SetRenderState3(r, guest::Load32(block));
  SetRenderState1(r, guest::Load32(block + 4));
  SetRenderState2(r, guest::Load32(block + 8));
  SetRenderState8(r, guest::Load32(block + 12));
}

void BindSetupTextureToSampler12() {
  const u32 s = *RenderSetupStateInstance;
  const RenderSetupState* state = guest::View<RenderSetupState>(s);
  const u32 mode = RenderSetupState::GetWordC(s);
  if (mode == 0 && state->wordA != 0) RenderCommandQueue::Push35(0, state->wordA, 12);
  if (mode == 1 && state->wordB != 0) RenderCommandQueue::Push35(0, state->wordB, 12);
  const u32 r = *RenderStateBlockInstance;
  SetRenderVectorState(r, 12, 2);
  SetRenderStatePair(r, 12, 1);
}

// The five fixed material names: materials the draw programs give a set-up of their own. Any
// names work as long as the model data uses the same.
struct SpecialMaterialNameTextsBlock {
  char names[5][16];
};
GUEST_DATA(SpecialMaterialNameTextsBlock, SpecialMaterialNameTexts, guest::kDataSegment, {{"water", "glass", "metal", "cloth", "emissive"}});
GUEST_GLOBAL(char[5][16], SpecialMaterialNames, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SpecialMaterialNamesFilled, guest::kDataSegment);

const char* SpecialMaterialNameText(u32 index) { return index < 5 ? (SpecialMaterialNameTexts->names)[index] : ""; }

u32 IsSpecialMaterialName(u32, u32 name) {
  model_detail::FillOnce(*SpecialMaterialNamesFilled, 1, [] {
    for (u32 i = 0; i < 5; ++i) {
      CopyName16(guest::AddressOf(&(*SpecialMaterialNames)[i][0]), guest::AddressOf(&(SpecialMaterialNameTexts->names)[i][0]));
    }
  });
  for (u32 i = 0; i < 5; ++i) {
    if (std::memcmp(guest::HostAddress(guest::AddressOf(&(*SpecialMaterialNames)[i][0])), guest::HostAddress(name),
                    16) == 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace game
