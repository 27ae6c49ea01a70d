#include "game/render/scene/shadow_map_renderer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_slots.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/renderer.h"
#include "game/render/scene/shadow_map_constants.h"
#include "game/render/scene/vtable_only_base.h"
#include "game/render/scene_render_state.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ShadowMapRendererInstance, guest::kDataSegment);

namespace {

namespace gfx = console::graphics;

constexpr u32 kShadowMapFormat = gfx::kFormatFloat32;
constexpr u32 kDiagramFormat = gfx::kFormatArgb8;
constexpr u32 kShadowDepthStencilFormat = gfx::kFormatDepthStencil;
constexpr u32 kDefaultMapSize = 1024;
constexpr s32 kDefaultFarOffset = 500;
constexpr s32 kDefaultNearOffset = -500;
constexpr u32 kTextureType = 3;

ShadowMapRenderer* ShadowMapAt(u32 renderer) { return guest::View<ShadowMapRenderer>(renderer); }
// The nine target words lie one after another from standardMapTexture.
u32 ShadowTargetWord(u32 renderer, u32 i) { return renderer + offsetof(ShadowMapRenderer, standardMapTexture) + 4 * i; }

u32 CreateShadowTexture(u32 width, u32 height, u32 format) {
  return gfx::CreateTextureResource(width, height, 1, 1, 0, format, 0, kTextureType);
}

u32 CreateShadowSurface(u32 width, u32 height, u32 format, u32 tile) {
  guest::StackFrame frame;
  const u32 parameters = frame.Alloc(16);
  std::memset(guest::HostAddress(parameters), 0, 16);
  guest::Store32(parameters, tile);
  return gfx::CreateBufferResource(width, height, format, 0, parameters);
}

void SetShadowFloats(be<f32>* v, f32 x, f32 y, f32 z, f32 w) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
}

maths::Float4 ShadowCross(const maths::Float4& a, const maths::Float4& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}

}  // namespace

u32 ShadowMapRenderer::Construct(u32 renderer, u32 table1Category, u32 table2Category) {
  guest::Store32(renderer, VtableOnlyBaseTable.address());
  RegisteredObjectSecondary::Construct(renderer + kSecondaryOffset, table2Category, 1);
  RegisteredObject::Construct(renderer + kPrimaryOffset, table1Category, 1);
  guest::Store32(renderer, ShadowMapRendererTable.address());
  guest::Store32(renderer + kSecondaryOffset, ShadowMapRendererSecondaryTable.address());
  guest::Store32(renderer + kPrimaryOffset, ShadowMapRendererPrimaryTable.address());

  ShadowMapAt(renderer)->resourcesReady = 0;
  RenderView::Construct(renderer + offsetof(ShadowMapRenderer, lightView));
  ShadowMapRenderer* r = ShadowMapAt(renderer);
  r->lightFlags = 1;
  SetShadowFloats(r->lightOffset, 0.0f, 0.0f, *kDefaultLightDistance, 1.0f);
  r->lightYawAngle = static_cast<f32>(*kDefaultLightYawAngle);
  r->lightPitchAngle = static_cast<f32>(*kDefaultLightPitchAngle);
  r->viewAngle = static_cast<f32>(*kDefaultShadowViewAngle);
  r->contextStateSwitch = 0;
  r->receiverParameter = static_cast<f32>(*kDefaultReceiverParameter);
  r->casterParameter = static_cast<f32>(*kDefaultCasterParameter);
  r->scale = 1.0f;
  r->mapWidth = kDefaultMapSize;
  r->mapHeight = kDefaultMapSize;
  r->farDistance = static_cast<f32>(*kDefaultShadowFarDistance);
  r->nearDistance = static_cast<f32>(*kDefaultShadowNearDistance);
  r->focusFraction = static_cast<f32>(*kDefaultFocusFraction);
  r->focusWeight = static_cast<f32>(*kDefaultFocusWeight);
  r->diagramEnabled = 0;
  r->flags[0] = 1;
  r->flags[1] = 1;
  r->mode = 1;
  r->farOffset = kDefaultFarOffset;
  r->nearOffset = kDefaultNearOffset;
  const Vector3& direction = *kDefaultLightDirection;
  SetShadowFloats(r->lightDirection, direction.x, direction.y, direction.z, 1.0f);
  Matrix44::SetIdentity(renderer + offsetof(ShadowMapRenderer, lightViewMatrix));
  Matrix44::SetIdentity(renderer + offsetof(ShadowMapRenderer, lightProjectionMatrix));
  Matrix44::SetIdentity(renderer + offsetof(ShadowMapRenderer, trapezoidMatrix));
  r = ShadowMapAt(renderer);
  r->constructionFailed = 0;
  r->resolveSource = 0;
  r->categorySet = 0;
  std::memset(static_cast<void*>(r->volumePoints), 0,
              offsetof(ShadowMapRenderer, constructionFailed) - offsetof(ShadowMapRenderer, volumePoints));
  std::memset(static_cast<void*>(r->trapezoid), 0, sizeof(r->trapezoid) + sizeof(r->mappedCorners));

  for (u32 i = 0; i < kTargetCount; ++i) guest::Store32(ShadowTargetWord(renderer, i), 0);
  r->savedContextState = 0;
  r->savedColourSurface = 0;
  r->savedDepthSurface = 0;
  r->secondary.active = 0;
  SetThreadRenderWord(0);

  if (const u32 queue = *RenderThreadWorkQueueInstance) {
    AppendPairLocked(queue, guest::FunctionAddress(&CreateShadowMapTargets), 0);
  } else {
    zix::RenderLog().error("Shadow-map renderer: no render-thread work queue, its targets are never made");
  }
  *ShadowMapRendererInstance = renderer;
  return renderer;
}

u32 ShadowMapDepthTile(u32 width, u32 height) {
  return ComputeTargetSurfaceLayout(width, height, kShadowMapFormat).colourTiles;
}

void CreateShadowMapTargets(u32) {
  if (const u32 renderer = *ShadowMapRendererInstance) ShadowMapRenderer::CreateTargets(renderer);
}

void ShadowMapRenderer::CreateTargets(u32 renderer) {
  ThreadHeapScope heap(GetLastHeapIndex());
  const u32 w = ShadowMapAt(renderer)->mapWidth, h = ShadowMapAt(renderer)->mapHeight;
  const u32 d = kDiagramSize;
  const u32 made[kTargetCount] = {
      CreateShadowTexture(w, h, kShadowMapFormat),
      CreateShadowSurface(w, h, kShadowMapFormat, 0),
      CreateShadowSurface(w, h, kShadowDepthStencilFormat, ShadowMapDepthTile(w, h)),
      CreateShadowTexture(d, d, kDiagramFormat),
      CreateShadowSurface(d, d, kDiagramFormat, 0),
      CreateShadowSurface(d, d, kShadowDepthStencilFormat, ShadowMapDepthTile(d, d)),
      CreateShadowTexture(w, h, kShadowMapFormat),
      CreateShadowSurface(w, h, kShadowMapFormat, 0),
      CreateShadowSurface(w, h, kShadowDepthStencilFormat, ShadowMapDepthTile(w, h)),
  };
  for (u32 i = 0; i < kTargetCount; ++i) {
    guest::Store32(ShadowTargetWord(renderer, i), made[i]);
    if (made[i] == 0) zix::RenderLog().error("Shadow-map renderer: target {} of {} could not be made", i + 1, kTargetCount);
  }
  ReleaseStore(ShadowMapAt(renderer)->resourcesReady, 1);
}

void ShadowMapRenderer::Update(u32 renderer) {
  if (AcquireLoad(ShadowMapAt(renderer)->resourcesReady) == 0) return;
  const u32 state = *SceneRenderStateInstance;
  if (state != 0) SceneRenderState::ResetFrameEntries(state);
  const u32 mode = ShadowMapAt(renderer)->mode;
  if (mode == 2) return;
  Matrix44::SetIdentity(renderer + offsetof(ShadowMapRenderer, trapezoidMatrix));
  ComputeLightView(renderer);
  if (mode == 1) {
    BuildTrapezoidLines(renderer);
    BuildTrapezoid(renderer);
    BuildTrapezoidMatrix(renderer);
  } else if (mode != 0) {
    return;
  }
  if (state == 0) return;
  SceneRenderState* s = guest::View<SceneRenderState>(state);
  s->shadowMapWidth = static_cast<f32>(static_cast<u32>(ShadowMapAt(renderer)->mapWidth));
  s->shadowMapHeight = static_cast<f32>(static_cast<u32>(ShadowMapAt(renderer)->mapHeight));
  s->shadowMode = mode;
  std::memcpy(static_cast<void*>(&s->sceneMatrix), &ShadowMapAt(renderer)->trapezoidMatrix, sizeof(Matrix44));
}

void ShadowMapRenderer::Draw(u32 renderer) {
  if (AcquireLoad(ShadowMapAt(renderer)->resourcesReady) == 0) return;
  SetThreadRenderWord(ShadowMapAt(renderer)->secondary.active);
  switch (static_cast<u32>(ShadowMapAt(renderer)->mode)) {
    case 0:
      RenderStandardMap(renderer);
      break;
    case 1:
      if (ShadowMapAt(renderer)->diagramEnabled != 0) {
        RenderStandardMap(renderer);
        RenderTrapezoidDiagram(renderer);
      }
      RenderTrapezoidMap(renderer);
      break;
    default:
      break;
  }
}

void ShadowMapRenderer::ComputeLightView(u32 renderer) {
  guest::StackFrame frame;
  const u32 rotation = frame.Alloc(sizeof(Matrix44));
  const u32 vector = frame.Alloc(16);
  const u32 angles = frame.Alloc(16);
  maths::StoreFloat4(angles, {ShadowMapAt(renderer)->lightYawAngle, ShadowMapAt(renderer)->lightPitchAngle, 0.0f, 1.0f});
  Matrix44::SetRotationEuler(rotation, angles);
  const Vector3& base = *kLightBaseDirection;
  maths::StoreFloat4(vector, {base.x, base.y, base.z, 0.0f});
  TransformVector4InPlace(vector, rotation);

  const u32 owner = *RendererInstance;
  const u32 camera = owner != 0 ? static_cast<u32>(guest::View<Renderer>(owner)->currentView) : 0;
  maths::Float4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  if (camera != 0) {
    const Matrix44& cameraMatrix = guest::View<RenderView>(camera)->camera;
    centre = {cameraMatrix.m[3][0], cameraMatrix.m[3][1], cameraMatrix.m[3][2], 1.0f};
  }
  if (camera != 0 && (ShadowMapAt(renderer)->lightFlags & 1) != 0) {
    const u32 cameraMatrix = frame.Alloc(sizeof(Matrix44));
    std::memcpy(guest::HostAddress(cameraMatrix), &guest::View<RenderView>(camera)->camera, sizeof(Matrix44));
    const u32 forward = frame.Alloc(16);
    const Vector3& axis = *kCameraForwardAxis;
    maths::StoreFloat4(forward, {axis.x, axis.y, axis.z, 0.0f});
    TransformVector4InPlace(forward, cameraMatrix);
    const f32 fx = guest::LoadF32(forward), fz = guest::LoadF32(forward + 8);
    if (!std::isnan(fx) && !std::isnan(fz)) {
      Matrix44::SetRotationY(rotation, std::atan2(fx, fz));
      TransformVector4InPlace(vector, rotation);
    }
  }

  maths::Float4 direction = maths::LoadFloat4(vector);
  ShadowMapRenderer* r = ShadowMapAt(renderer);
  SetShadowFloats(r->lightDirection, direction[0], direction[1], direction[2], 1.0f);
  const f32 distance = maths::Length({r->lightOffset[0], r->lightOffset[1], r->lightOffset[2], 0.0f});
  const f32 nearDistance = distance + static_cast<f32>(static_cast<s32>(r->nearOffset));
  const f32 farDistance = distance + static_cast<f32>(static_cast<s32>(r->farOffset));
  BuildPerspectiveMatrix(renderer + offsetof(ShadowMapRenderer, lightProjectionMatrix), *kLightFieldOfView, 1.0f,
                         nearDistance, farDistance);
  if (const u32 state = *SceneRenderStateInstance) {
    guest::View<SceneRenderState>(state)->lightNearDistance = nearDistance;
    guest::View<SceneRenderState>(state)->lightFarDistance = farDistance;
  }

  // The light's frame: forward along the direction, right and up from the world's up axis (the
  // world's z axis when the light points straight up or down), placed the light distance back
  // from the camera along the direction.
  maths::Normalize(direction);
  maths::Float4 right = ShadowCross({0.0f, 1.0f, 0.0f, 0.0f}, direction);
  if (maths::Normalize(right) == 0.0f) {
    right = ShadowCross({0.0f, 0.0f, 1.0f, 0.0f}, direction);
    maths::Normalize(right);
  }
  const maths::Float4 up = ShadowCross(direction, right);
  maths::Float44 world = maths::Identity();
  for (u32 c = 0; c < 3; ++c) {
    world.m[0][c] = right[c];
    world.m[1][c] = up[c];
    world.m[2][c] = direction[c];
    world.m[3][c] = centre[c] - direction[c] * distance;
  }
  const u32 lightWorld = frame.Alloc(sizeof(Matrix44));
  maths::StoreMatrix(lightWorld, world);
  Matrix44::InverseRigid(renderer + offsetof(ShadowMapRenderer, lightViewMatrix), lightWorld);
  r = ShadowMapAt(renderer);
  std::memcpy(static_cast<void*>(&r->lightView.viewMatrix), &r->lightViewMatrix, sizeof(Matrix44));
  std::memcpy(static_cast<void*>(&r->lightView.projection), &r->lightProjectionMatrix, sizeof(Matrix44));
}

u32 ShadowMapRenderer::SecondaryDeletingDestructor(u32 part, u32 flags) {
  return DeletingDestructor(part - kSecondaryOffset, flags);
}
u32 ShadowMapRenderer::PrimaryDeletingDestructor(u32 part, u32 flags) {
  return DeletingDestructor(part - kPrimaryOffset, flags);
}
void ShadowMapRenderer::SecondaryDraw(u32 part) { Draw(part - kSecondaryOffset); }
void ShadowMapRenderer::PrimaryUpdate(u32 part) { Update(part - kPrimaryOffset); }

GUEST_FUNCTION_AUTO(CreateShadowMapTargets);
GUEST_FUNCTION_AUTO(ShadowMapRenderer::DeletingDestructor);
GUEST_FUNCTION_AUTO(ShadowMapRenderer::SecondaryDeletingDestructor);
GUEST_FUNCTION_AUTO(ShadowMapRenderer::PrimaryDeletingDestructor);
GUEST_FUNCTION_AUTO(ShadowMapRenderer::SecondaryDraw);
GUEST_FUNCTION_AUTO(ShadowMapRenderer::PrimaryUpdate);

GUEST_CLASS_TABLE(ShadowMapRendererTable, {ShadowMapRenderer::DeletingDestructor});
GUEST_CLASS_TABLE(ShadowMapRendererSecondaryTable,
                  {ShadowMapRenderer::SecondaryDeletingDestructor, ShadowMapRenderer::SecondaryDraw});
GUEST_CLASS_TABLE(ShadowMapRendererPrimaryTable,
                  {ShadowMapRenderer::PrimaryDeletingDestructor, ShadowMapRenderer::PrimaryUpdate});

}  // namespace game
