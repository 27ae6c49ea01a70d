// The shadow-map renderer: every frame it derives the light's view from two angles and the current
// camera, builds (in trapezoidal mode) the trapezoid that bounds the camera's view volume in the
// light's picture and the matrix that maps it onto the square, renders the shadow casters into its
// targets and publishes the maps with their matrices in the scene state for the receivers. It
// updates in the registry's first table (category 22) and draws through its second-table part
// (category 0), whose active word is its active flag; its nine targets are made on the render
// thread after construction and handed to the deferred-release lists at destruction.
#pragma once

#include "game/core/matrix.h"
#include "game/core/registered_object.h"
#include "game/core/vector.h"
#include "game/render/render_view.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ShadowMapRenderer {
  /*0x000*/ be<u32> classTable;  // the VtableOnlyBase position
  /*0x004*/ RegisteredObjectSecondary secondary;  // its active word is the renderer's active flag
  /*0x014*/ RegisteredObject primary;
  /*0x024*/ be<u32> lightFlags;  // bit 0: the light turns with the camera's heading
  /*0x028*/ be<f32> lightOffset[4];  // its length is the light distance
  /*0x038*/ be<f32> lightYawAngle;
  /*0x03C*/ be<f32> lightPitchAngle;
  /*0x040*/ be<f32> viewAngle;
  /*0x044*/ be<u32> contextStateSwitch;
  /*0x048*/ be<f32> receiverParameter;
  /*0x04C*/ be<f32> casterParameter;
  /*0x050*/ be<f32> scale;
  /*0x054*/ be<u32> mapWidth;
  /*0x058*/ be<u32> mapHeight;
  /*0x05C*/ be<f32> farDistance;
  /*0x060*/ be<f32> nearDistance;
  /*0x064*/ be<f32> focusFraction;
  /*0x068*/ be<f32> focusWeight;
  /*0x06C*/ be<u32> resourcesReady;  // published by the render thread (release), read with acquire
  /*0x070*/ be<u32> diagramEnabled;
  /*0x074*/ be<u32> flags[2];
  /*0x07C*/ be<u32> mode;  // 0 standard map, 1 trapezoidal map, 2 off
  /*0x080*/ RenderView lightView;
  /*0x310*/ be<s32> farOffset;
  /*0x314*/ be<s32> nearOffset;
  /*0x318*/ be<f32> lightDirection[4];
  /*0x328*/ Matrix44 lightViewMatrix;
  /*0x368*/ Matrix44 lightProjectionMatrix;
  /*0x3A8*/ Matrix44 trapezoidMatrix;
  /*0x3E8*/ Vector4 volumePoints[10];  // near corners, far corners, near and far axis points
  /*0x488*/ Vector4 nearAxisPoint;
  /*0x498*/ Vector4 topLine[2];
  /*0x4B8*/ Vector4 baseLine[2];
  /*0x4D8*/ Vector4 focusLine[2];
  /*0x4F8*/ Vector4 apex;
  /*0x508*/ Vector4 sidePoints[2];
  /*0x528*/ be<u32> constructionFailed;  // this frame's construction divided by zero
  /*0x52C*/ be<u32> savedContextState;   // render state 9 found at the start of a pass
  /*0x530*/ be<u32> savedColourSurface;  // written by the render thread (command 37)
  /*0x534*/ be<u32> savedDepthSurface;   // written by the render thread (command 40)
  /*0x538*/ be<u32> resolveSource;       // 0 copies colour, 1 depth, others nothing
  /*0x53C*/ be<u32> categorySet;
  /*0x540*/ Vector4 trapezoid[4];  // 0 and 1 on the base line, 2 and 3 on the top line
  /*0x580*/ Vector4 mappedCorners[4];
  /*0x5C0*/ be<u32> standardMapTexture;
  /*0x5C4*/ be<u32> standardColourSurface;
  /*0x5C8*/ be<u32> standardDepthSurface;
  /*0x5CC*/ be<u32> diagramTexture;
  /*0x5D0*/ be<u32> diagramColourSurface;
  /*0x5D4*/ be<u32> diagramDepthSurface;
  /*0x5D8*/ be<u32> trapezoidMapTexture;
  /*0x5DC*/ be<u32> trapezoidColourSurface;
  /*0x5E0*/ be<u32> trapezoidDepthSurface;
  /*0x5E4*/ be<u32> pad_5E4[3];

  static constexpr u32 kSecondaryOffset = 0x004;
  static constexpr u32 kPrimaryOffset = 0x014;
  static constexpr u32 kTargetCount = 9;
  static constexpr u32 kDiagramSize = 1024;

  // Registers both parts, sets the defaults, posts CreateShadowMapTargets to the render-thread
  // work queue and publishes the renderer.
  static u32 Construct(u32 renderer, u32 table1Category, u32 table2Category);
  // On the render thread: the nine targets in the last heap, then resourcesReady. A target that
  // cannot be made stays 0 (the passes skip it).
  static void CreateTargets(u32 renderer);
  static void Update(u32 renderer);
  static void Draw(u32 renderer);
  static void ComputeLightView(u32 renderer);

  // Trapezoid construction (shadow_map_trapezoid.cpp).
  static void BuildTrapezoidLines(u32 renderer);
  static void BuildTrapezoid(u32 renderer);
  static void BuildTrapezoidMatrix(u32 renderer);

  // Passes (shadow_map_passes.cpp, shadow_map_diagram.cpp).
  static void RenderStandardMap(u32 renderer);
  static void RenderTrapezoidMap(u32 renderer);
  static void DrawCasterCategories(u32 renderer);
  static void RenderTrapezoidDiagram(u32 renderer);

  // Teardown and the switch (shadow_map_teardown.cpp).
  static void SetActive(u32 renderer, u32 value);
  static void ReleaseTargets(u32 renderer);
  static void Destruct(u32 renderer);
  static u32 DeletingDestructor(u32 renderer, u32 flags);
  // The entries of the second and third class tables: the part's address back to the renderer.
  static u32 SecondaryDeletingDestructor(u32 part, u32 flags);
  static u32 PrimaryDeletingDestructor(u32 part, u32 flags);
  static void SecondaryDraw(u32 part);
  static void PrimaryUpdate(u32 part);
};
GUEST_OFFSET(ShadowMapRenderer, secondary, 0x004);
GUEST_OFFSET(ShadowMapRenderer, primary, 0x014);
GUEST_OFFSET(ShadowMapRenderer, lightView, 0x080);
GUEST_OFFSET(ShadowMapRenderer, farOffset, 0x310);
GUEST_OFFSET(ShadowMapRenderer, volumePoints, 0x3E8);
GUEST_OFFSET(ShadowMapRenderer, trapezoid, 0x540);
GUEST_OFFSET(ShadowMapRenderer, standardMapTexture, 0x5C0);
GUEST_SIZE(ShadowMapRenderer, 0x5F0);

// The tile of the graphics chip's frame memory where a W x H set's depth surface starts: the tiles
// its shadow-format colour surface covers from tile 0 (832 for 1024 x 1024).
u32 ShadowMapDepthTile(u32 width, u32 height);

// The render thread's work item: CreateTargets on the published renderer (argument unused).
void CreateShadowMapTargets(u32 argument);

// The renderer while one exists, else 0.
extern guest::Global<be<u32>> ShadowMapRendererInstance;

extern guest::ClassTable ShadowMapRendererTable;
extern guest::ClassTable ShadowMapRendererSecondaryTable;
extern guest::ClassTable ShadowMapRendererPrimaryTable;

}  // namespace game
