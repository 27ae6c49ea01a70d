#include "game/render/render_object96.h"

#include <cstring>

#include "console/gfxutil/texture_loader.h"
#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/locked_word_queue.h"
#include "game/render/renderer.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

// One level: the game's textures are drawn at about their own size, and render targets need no
// chain.
GUEST_CONST(be<u32>, TextureMipLevels, guest::kDataSegment, 1u);

namespace {

namespace gfx = console::graphics;
namespace fxu = console::gfxutil;

RenderObject96* O(u32 object) { return guest::View<RenderObject96>(object); }

constexpr u32 kLoadFilter = 0x03000000;
constexpr u32 kDefault = 0xFFFFFFFF;
constexpr u32 kImageInformationBytes = 32;
// The last argument CreateTextureResource is given for these textures.
constexpr u32 kTextureCreateFlags = 3;

u32 DeviceOrNone() { return *RendererInstance != 0 ? Renderer::GetDevice(*RendererInstance) : 0; }

// Hands a texture the object no longer holds to the render thread's release pass, on the list of
// its kind; without a release queue nothing can still use it, and it goes at once.
void Drop(u32 texture, u32 kind) {
  if (texture == 0) return;
  const u32 queue = *LockedWordQueueInstance;
  if (queue == 0) {
    gfx::GfxResource_Release(texture);
    return;
  }
  switch (kind) {
    case RenderObject96::kCube:
      LockedWordQueue::PushList3(queue, texture);
      break;
    case RenderObject96::kVolume:
      LockedWordQueue::PushList4(queue, texture);
      break;
    default:
      LockedWordQueue::Push(queue, texture);
      break;
  }
}

void SetSize(u32 object, u32 width, u32 height) {
  auto& w = O(object)->base.words;
  w[RenderObject96::kWidth] = width;
  w[RenderObject96::kHeight] = height;
  w[RenderObject96::kWidthCopy] = width;
  w[RenderObject96::kHeightCopy] = height;
}

be<u32>* TextureOfKind(u32 object, u32 kind) {
  switch (kind) {
    case RenderObject96::k2D: return &O(object)->texture2D;
    case RenderObject96::kCube: return &O(object)->textureCube;
    case RenderObject96::kVolume: return &O(object)->textureVolume;
    default: return nullptr;
  }
}

}  // namespace

u32 RenderObject96::Construct(u32 object) {
  RenderObjectBase::Construct(object);
  RenderObject96* o = O(object);
  o->base.classTable = RenderObject96Table.address();
  o->texture2D = 0;
  o->textureCube = 0;
  o->textureVolume = 0;
  o->lastWord = -1;
  return object;
}

void RenderObject96::DeletingDestructor(u32 object, u32 flags) {
  O(object)->base.classTable = RenderObject96Table.address();
  RenderObjectBase::Destruct(object);
  if (flags & 1) FreeHeapBlock(object, 1);
}

void RenderObject96::LoadFromFileInMemory(u32 object, u32 id, u32 data, u32 size, u32 kind) {
  const u32 device = DeviceOrNone();
  const u32 levels = *TextureMipLevels;
  guest::StackFrame frame;
  const u32 info = frame.Alloc(kImageInformationBytes);
  const u32 out = frame.Alloc(4);
  std::memset(guest::HostAddress(info), 0, kImageInformationBytes);
  guest::Store32(out, 0);
  u32 status = 0;
  switch (kind) {
    case k2D:
      status = fxu::CreateTextureFromFileInMemory(device, data, size, kDefault, kDefault, levels, 0, kDefault, 0,
                                                  kLoadFilter, kDefault, 0, info, 0, out);
      break;
    case kCube:
      status = fxu::CreateCubeTextureFromFileInMemory(device, data, size, kDefault, levels, 0, kDefault, 0, kLoadFilter,
                                                      kDefault, 0, info, 0, out);
      break;
    case kVolume:
      status = fxu::CreateVolumeTextureFromFileInMemory(device, data, size, kDefault, kDefault, kDefault, levels, 0,
                                                        kDefault, 0, kLoadFilter, kDefault, 0, info, 0, out);
      break;
    default:
      break;
  }
  const u32 texture = guest::Load32(out);
  const bool loaded = kind <= kVolume && status < 0x80000000u && texture != 0;
  if (be<u32>* slot = TextureOfKind(object, kind)) {
    const u32 old = *slot;
    *slot = loaded ? texture : 0;
    if (old != 0 && old != texture) Drop(old, kind);
  }
  if (kind <= kVolume && !loaded) {
    zix::RenderLog().error("Texture {}: {} bytes of image at {:08X} did not load as kind {} (status {:08X})",
                           static_cast<s32>(id), size, data, kind, status);
  }
  O(object)->base.id = static_cast<s32>(id);
  O(object)->base.words[kKind] = kind;
  SetSize(object, loaded ? guest::Load32(info) : 0, loaded ? guest::Load32(info + 4) : 0);
}

void RenderObject96::Assign(u32 object, u32 id, u32 texture, u32 size) {
  const u32 old = O(object)->texture2D;
  O(object)->texture2D = texture;
  if (old != 0 && old != texture) Drop(old, k2D);
  O(object)->base.id = static_cast<s32>(id);
  if (size != 0) SetSize(object, guest::Load32(size), guest::Load32(size + 4));
}

u32 RenderObject96::GetTexture(u32 object) {
  const RenderObject96* o = O(object);
  if (o->texture2D != 0) return o->texture2D;
  if (o->textureVolume != 0) return o->textureVolume;
  return o->textureCube;
}

u32 RenderObject96::GetTexture2D(u32 object) { return O(object)->texture2D; }

void RenderObject96::Create(u32 object, u32 description) {
  DeviceOrNone();
  const u32 width = guest::Load32(description + 4), height = guest::Load32(description + 8);
  const u32 texture = gfx::CreateTextureResource(width, height, 1, *TextureMipLevels, guest::Load32(description + 20),
                                                 guest::Load32(description + 12), 0, kTextureCreateFlags);
  const u32 old = O(object)->texture2D;
  O(object)->texture2D = texture;
  if (old != 0 && old != texture) Drop(old, k2D);
  O(object)->base.id = static_cast<s32>(guest::Load32(description));
  SetSize(object, width, height);
}

void RenderObject96::ReleaseTextures(u32 object) {
  RenderObject96* o = O(object);
  const u32 flat = o->texture2D, cube = o->textureCube, volume = o->textureVolume;
  o->texture2D = 0;
  o->textureCube = 0;
  o->textureVolume = 0;
  Drop(flat, k2D);
  Drop(cube, kCube);
  Drop(volume, kVolume);
}

void RenderObject96::Bind(u32 object, u32 sampler) {
  const u32 kind = O(object)->base.words[kKind];
  const be<u32>* slot = TextureOfKind(object, kind);
  if (slot == nullptr) return;
  const u32 texture = *slot;
  const u32 device = DeviceOrNone();
  gfx::GfxDevice::SetTexture(device, sampler, texture);
  // The sampler's fetch slot (32 + sampler) is marked changed, as command 35 does.
  const u64 slotIndex = static_cast<u64>(sampler) + 32;
  if (device != 0 && slotIndex < 64) {
    auto* header = guest::View<gfx::GfxDeviceHeader>(device);
    header->fetchDirty = header->fetchDirty | (1ull << (63 - slotIndex));
  }
}

u32 RenderObject96::GetDataAddress(u32 object) {
  const u32 texture = O(object)->texture2D;
  if (texture == 0) return 0;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(8);
  guest::Store64(record, 0);
  gfx::GfxTexture::LockRect(texture, 0, record, 0, 0);
  return guest::Load32(record + 4);
}

u32 RenderObject96::LockLevel0(u32 object, u32 record) {
  const u32 texture = O(object)->texture2D;
  if (texture == 0 || record == 0) return 0;
  return gfx::GfxTexture::LockRect(texture, 0, record, 0, 0);
}

void RenderObject96::Unlock(u32 object) {
  if (const u32 texture = O(object)->texture2D) gfx::GfxResource::ForwardPageAddresses(texture);
}

void RenderObject96::ReleaseData(u32 object, u32 flag) {
  if (flag == 0) {
    if (const u32 texture = O(object)->texture2D) gfx::GfxTexture::ReleaseData(texture);
  }
}

void RenderObject96::DoNothing(u32) {}

u32 CreateRenderObject96() {
  const u32 object = OperatorNew(sizeof(RenderObject96));
  return object != 0 ? RenderObject96::Construct(object) : 0;
}

void SetRenderSetupGlobal(u32 value) { *TextureMipLevels = value; }
u32 GetRenderSetupGlobal() { return *TextureMipLevels; }

GUEST_FUNCTION_AUTO(RenderObject96::LoadFromFileInMemory);
GUEST_FUNCTION_AUTO(RenderObject96::Assign);
GUEST_FUNCTION_AUTO(RenderObject96::GetTexture);
GUEST_FUNCTION_AUTO(RenderObject96::Create);
GUEST_FUNCTION_AUTO(RenderObject96::ReleaseTextures);
GUEST_FUNCTION_AUTO(RenderObject96::Bind);
GUEST_FUNCTION_AUTO(RenderObject96::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderObject96::DoNothing);

GUEST_CLASS_TABLE(RenderObject96Table,
                  {RenderObject96::LoadFromFileInMemory, RenderObject96::Assign, RenderObject96::GetTexture,
                   RenderObject96::Create, RenderObject96::DoNothing, RenderObject96::ReleaseTextures,
                   RenderObject96::Bind, RenderObject96::DoNothing, RenderObject96::DeletingDestructor,
                   RenderObject96::DoNothing});

}  // namespace game
