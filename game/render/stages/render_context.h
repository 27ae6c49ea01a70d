// The per-thread render-state cache. Every thread that records render commands works through one
// render context: a setter compares the requested value with its cached word and records a render
// command (3: one device render state, 4: one sampler state) only when the value changes, or
// always while the force word is set. The render-state facade calls the setters by their class
// table slots.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

struct RenderContextViewport {
  /*0x00*/ be<s32> x;
  /*0x04*/ be<s32> y;
  /*0x08*/ be<s32> width;
  /*0x0C*/ be<s32> height;
  /*0x10*/ be<f32> minDepth;
  /*0x14*/ be<f32> maxDepth;
};
GUEST_SIZE(RenderContextViewport, 24);

struct RenderContext {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> rootWord;
  /*0x008*/ be<u32> blendEnable;      // render state 1
  /*0x00C*/ be<u32> alphaTestEnable;  // render state 2
  /*0x010*/ be<u32> blendMode;        // render state 3: 0-4
  /*0x014*/ be<u32> alphaFunction;    // render state 4: a comparison code
  /*0x018*/ be<u32> alphaReference;   // render state 5
  /*0x01C*/ be<u32> stencilEnable;
  /*0x020*/ be<u32> twoSidedStencil;
  /*0x024*/ be<u32> stencilFunction[2];  // faces 1 and 2
  /*0x02C*/ be<u32> stencilReference;    // render states 132 and 160
  /*0x030*/ be<u32> stencilOperations[2][3];  // fail, depth-fail, pass per face
  /*0x048*/ be<u32> depthEnable;  // render state 6
  /*0x04C*/ be<u32> depthWrite;   // render state 7
  /*0x050*/ be<u32> depthFunction;
  /*0x054*/ be<u32> colourWriteEnable;
  /*0x058*/ be<u32> channelWrite[4];  // red, green, blue, alpha
  /*0x068*/ be<u32> cullEnable;       // render state 8
  /*0x06C*/ be<u32> cullWinding;
  /*0x070*/ be<u32> stateB;  // render state 304
  /*0x074*/ be<u32> stateC;  // render state 200
  /*0x078*/ be<u32> force;   // non-zero: every setter records, changed or not
  /*0x07C*/ be<u32> vertexAddressing[4];
  /*0x08C*/ be<u32> pixelAddressing[16];
  /*0x0CC*/ be<u32> vertexFilter[4];
  /*0x0DC*/ be<u32> pixelFilter[16];
  /*0x11C*/ RenderContextViewport viewport;
  /*0x134*/ be<u32> pad_134[4];
  /*0x144*/ be<u32> rootTailWord;
  /*0x148*/ be<u32> registerSplit[2];  // shader registers of the vertex and the pixel stage

  // Class-table slots.
  enum Slot : u32 {
    kDeletingDestructor = 0,
    kReapplyAll = 1,
    kSetBlendEnable = 2,
    kSetAlphaTestEnable = 3,
    kSetBlendMode = 4,
    kSetStencilEnable = 5,
    kSetTwoSidedStencil = 6,
    kSetStencilFunction = 7,
    kSetStencilOperations = 8,
    kSetStencilReference = 9,
    kSetColourWriteEnable = 10,
    kSetRedWrite = 11,
    kSetGreenWrite = 12,
    kSetBlueWrite = 13,
    kSetAlphaWrite = 14,
    kSetDepthWrite = 15,
    kSetDepthEnable = 16,
    kSetDepthFunction = 17,
    kSetAlphaReference = 18,
    kSetAlphaFunction = 19,
    kSetCullEnable = 20,
    kSetCullWinding = 21,
    kSetScissorTestEnable = 22,
    kSlot23 = 23,
    kSetVertexSamplerAddressing = 24,
    kSetPixelSamplerAddressing = 25,
    kSetVertexSamplerFilter = 26,
    kSetPixelSamplerFilter = 27,
    kApplyViewport = 28,
    kSlot35 = 35,
  };

  static constexpr u32 kVertexSamplers = 4;
  static constexpr u32 kPixelSamplers = 16;
  // Device samplers 16-19 are the vertex samplers.
  static constexpr u32 kFirstVertexSampler = 16;

  // The root's words cleared, the class table, then the defaults (ResetCachedStates).
  static u32 Construct(u32 context);
  static u32 DeletingDestructor(u32 context, u32 flags);
  // The defaults; records nothing.
  static void ResetCachedStates(u32 context);
  // Every re-appliable setter with its own cached value.
  static void ReapplyAll(u32 context);

  static void SetBlendEnable(u32 context, u32 value);
  static void SetAlphaTestEnable(u32 context, u32 value);
  static void SetBlendMode(u32 context, u32 mode);
  static void SetStencilEnable(u32 context, u32 value);
  static void SetTwoSidedStencil(u32 context, u32 value);
  static void SetStencilFunction(u32 context, u32 face, u32 code);
  static void SetStencilOperations(u32 context, u32 face, u32 fail, u32 depthFail, u32 pass);
  static void SetColourWriteEnable(u32 context, u32 value);
  static void SetRedWrite(u32 context, u32 value);
  static void SetGreenWrite(u32 context, u32 value);
  static void SetBlueWrite(u32 context, u32 value);
  static void SetAlphaWrite(u32 context, u32 value);
  static void SetDepthWrite(u32 context, u32 value);
  static void SetDepthEnable(u32 context, u32 value);
  static u32 SetDepthFunction(u32 context, u32 code);
  static void SetAlphaReference(u32 context, u32 value);
  static void SetAlphaFunction(u32 context, u32 code);
  static void SetCullEnable(u32 context, u32 value);
  static void SetCullWinding(u32 context, u32 winding);
  // Records the device's scissor-test state: 1 for a non-zero flag, else 0.
  static void SetScissorTestEnable(u32 context, u32 flag);
  static void Slot23(u32 context, u32 value);
  static void Slot35(u32 context);
  static void SetVertexSamplerAddressing(u32 context, u32 sampler, u32 mode);
  static void SetPixelSamplerAddressing(u32 context, u32 sampler, u32 mode);
  static void SetVertexSamplerFilter(u32 context, u32 sampler, u32 mode);
  static void SetPixelSamplerFilter(u32 context, u32 sampler, u32 mode);
  // Records the viewport (command 33).
  static void ApplyViewport(u32 context, u32 stateB);

  // Stores the register split and records command 60 {0, first, second}, every time.
  static void SetCommand60Pair(u32 context, u32 first, u32 second);

  // The state setters of the 2-D data blocks (render_context_setters.cpp).
  // stencil reference = value; records 132 and 160 every time.
  static void SetStateA(u32 context, u32 value);
  static void SetStateB(u32 context, u32 value);
  static void SetStateC(u32 context, u32 value);
  // Command 3 without caching.
  static void RecordState(u32 context, u32 state, u32 value);
  static void SetViewport(u32 context, s32 x, s32 y, s32 width, s32 height, f32 minDepth, f32 maxDepth);
  // Command 64.
  static void SetScissor(u32 context, s32 left, s32 top, s32 right, s32 bottom);
  static void GetSize(u32 context, u32 outA, u32 outB);
  static void ResetSize(u32 context);
  // The game's own defaults, which the device takes from command 65 (recorded here), and sampler
  // words that the re-apply skips.
  static void ResetStates(u32 context);
};
GUEST_OFFSET(RenderContext, blendEnable, 0x008);
GUEST_OFFSET(RenderContext, stencilReference, 0x02C);
GUEST_OFFSET(RenderContext, depthFunction, 0x050);
GUEST_OFFSET(RenderContext, force, 0x078);
GUEST_OFFSET(RenderContext, pixelFilter, 0x0DC);
GUEST_OFFSET(RenderContext, viewport, 0x11C);
GUEST_OFFSET(RenderContext, registerSplit, 0x148);
GUEST_SIZE(RenderContext, 336);

extern guest::ClassTable RenderContextRootTable;
extern guest::ClassTable RenderContextTable;

namespace RenderContextRoot {
u32 Construct(u32 object);
u32 DeletingDestructor(u32 object, u32 flags);
}  // namespace RenderContextRoot

// A view of console memory as a RenderContext.
inline RenderContext* RenderContextAt(u32 address) { return guest::View<RenderContext>(address); }

}  // namespace game
