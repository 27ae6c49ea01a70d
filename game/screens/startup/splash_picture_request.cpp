#include "game/screens/startup/splash_picture_request.h"

#include <atomic>
#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_object96.h"
#include "game/system/resource_pack.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

SplashPictureRequest* PictureAt(u32 request) { return guest::View<SplashPictureRequest>(request); }

std::atomic_ref<u32> LoadedWord(u32 request) {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(guest::HostAddress(request + offsetof(SplashPictureRequest, loaded))));
}

// The texture object's operation that drops its textures.
constexpr u32 kRenderObject96ReleaseSlot = 5;
// The picture's texture id.
constexpr u32 kSplashTextureId = 0;

}  // namespace

void SplashPictureRequest::Construct(u32 request) {
  AsyncRequest::Construct(request);
  TweenTable::Construct(request + offsetof(SplashPictureRequest, fadeTweens), 1, 0);
  SplashPictureRequest* r = PictureAt(request);
  r->holdFrames = 0;
  r->renderObject = 0;
  r->pictureHandle.id = 0;
  r->pictureHandle.object = 0;
  r->loaded = 0;
}

void SplashPictureRequest::Destruct(u32 request) {
  // The request goes first: a delivery in progress is waited for, so none builds a picture that
  // nobody would free.
  AsyncRequest::Destruct(request);
  if (IsLoaded(request) != 0) {
    if (const u32 object = PictureAt(request)->renderObject) {
      PictureAt(request)->renderObject = 0;
      guest::CallVirtual<void>(object, kNodeSlotDeletingDestructor, 1u);
    }
    const u32 handle = request + offsetof(SplashPictureRequest, pictureHandle);
    if (const u32 texture = guest::View<Handle>(handle)->object) {
      guest::CallVirtual<void>(texture, kRenderObject96ReleaseSlot);
    }
    Handle::Destroy(handle);
  }
  TweenTable::Destruct(request + offsetof(SplashPictureRequest, fadeTweens));
}

void SplashPictureRequest::BuildPicture(u32 request, u32 data, u32 size, const Picture& picture) {
  ThreadHeapScope heap(GetLastHeapIndex());
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, PictureAt(request)->request.ownsData);
  const u32 texture = CreateRenderObject96();
  if (texture != 0) {
    const s32 index = ResourcePack::FindKey(pack, 0);
    const u32 bytes = index < 0 ? 0 : ResourcePack::GetEntryData(pack, static_cast<u32>(index));
    const u32 entrySize = index < 0 ? 0 : ResourcePack::GetEntrySize(pack, static_cast<u32>(index));
    if (bytes == 0) {
      zix::ScreensLog().warn("Splash picture '{}': the pack has no key 0; the picture stays empty",
                             PictureAt(request)->request.name);
    }
    guest::CallVirtual<void>(texture, 0, kSplashTextureId, bytes, entrySize, static_cast<u32>(RenderObject96::k2D));
    if (bytes != 0 && guest::View<RenderObject96>(texture)->texture2D == 0) {
      zix::ScreensLog().warn("Splash picture '{}': key 0 did not load as a picture; the picture stays empty",
                             PictureAt(request)->request.name);
    }
    CopyName16(texture + offsetof(RenderObjectBase, name), picture.resourceName);
    Handle::BindObject(request + offsetof(SplashPictureRequest, pictureHandle), texture);
  } else {
    zix::ScreensLog().error("Splash picture '{}': no room for its texture", PictureAt(request)->request.name);
  }
  const u32 node = OperatorNew(sizeof(RenderObjectC));
  u32 object = 0;
  if (node != 0) {
    object = RenderObjectC::ConstructWithResource(node, request + offsetof(SplashPictureRequest, pictureHandle));
    RenderStateBase* b = guest::View<RenderStateBase>(object);
    b->size[0] = picture.width;
    b->size[1] = picture.height;
  } else {
    zix::ScreensLog().error("Splash picture '{}': no room for its render object; only the background shows",
                            PictureAt(request)->request.name);
  }
  PictureAt(request)->renderObject = object;
  ResourcePack::Release(pack);
  LoadedWord(request).store(__builtin_bswap32(1), std::memory_order_release);
}

u32 SplashPictureRequest::OnRequestNotice(u32) { return 0; }

u32 SplashPictureRequest::IsLoaded(u32 request) {
  return LoadedWord(request).load(std::memory_order_acquire) != 0 ? 1 : 0;
}

GUEST_FUNCTION_AUTO(SplashPictureRequest::OnRequestNotice);

}  // namespace game
