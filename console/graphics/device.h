// The graphics device of the console graphics runtime stand-in. The device keeps the state the
// game sets (targets, declaration, streams, indices, textures, programs, constants, render and
// sampler states, viewport, scissor, gamma) and hands draws, clears, resolves and presents to the
// active graphics backend (null or trace; see runtime/system/graphics_backend.h), each decoded.
//
// The device is a header in console memory; its state lives here. The creating thread owns it;
// a call from a thread that does not own it is logged as a contract violation, once per operation.
#pragma once

#include <memory>

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace zix::system {
class GraphicsBackend;
}

namespace console::graphics {

inline constexpr u32 kDeviceKind = 0x100;
inline constexpr u32 kFetchSlotCount = 32;
inline constexpr u32 kFetchWords = 6;

struct GfxDeviceHeader {
  /*0x000*/ guest::be<u32> kind;
  /*0x004*/ guest::be<u32> refCount;
  /*0x008*/ guest::be<u64> fetchDirty;  // bit 63 - n: fetch slot n changed (samplers are slots 32 + s)
  /*0x010*/ guest::be<u32> fetch[kFetchSlotCount][kFetchWords];  // texture fetch state per sampler
  /*0x310*/ guest::be<u64> vertexFloatDirty;  // bit 63 - k: vertex registers 4k..4k + 3 changed
  /*0x318*/ guest::be<u64> pixelFloatDirty;
  /*0x320*/ guest::be<u32> backBuffer;
  /*0x324*/ guest::be<u32> presentInterval;
  /*0x328*/ guest::be<u32> frameCount;  // presents so far
  /*0x32C*/ guest::be<u32> pad_32C;
};
GUEST_OFFSET(GfxDeviceHeader, fetch, 0x010);
GUEST_OFFSET(GfxDeviceHeader, vertexFloatDirty, 0x310);
GUEST_SIZE(GfxDeviceHeader, 0x330);

// The present-parameter words the device reads (the rest are kept for Reset and not used):
// word 0 back-buffer width, word 1 height, word 2 format. A zero size means 1280 x 720.
inline constexpr u32 kPresentParameterBytes = 124;

// Statuses.
inline constexpr u32 kStatusOk = 0;
inline constexpr u32 kStatusInvalidCall = 0x8876086C;
inline constexpr u32 kStatusOutOfMemory = 0x8007000E;

// Clear flags.
inline constexpr u32 kClearAllTargets = 0x0F;
inline constexpr u32 kClearDepth = 0x10;
inline constexpr u32 kClearStencil = 0x20;

// Whether Present and Swap wait for the next display blank (1/60 s x interval). On by default;
// tests and benchmarks turn it off. Returns the previous setting.
bool SetPresentPacing(bool on);

// The dirty mask of float-constant groups for registers [first, first + count): bit 63 - k for
// group k (registers 4k..4k + 3); 0 for a first register of 256 or more and for a count of 0.
u64 FloatConstantDirtyMask(u32 first, u32 count);

// 0 and the device at `out_device`, or a negative status (the word is left 0).
u32 GfxCreateDevice(u32 adapter, u32 device_type, u32 window, u32 flags, u32 present_parameters, u32 out_device);

namespace GfxDevice {

void AcquireThreadOwnership(u32 device);
void ReleaseThreadOwnership(u32 device);
u32 Reset(u32 device, u32 present_parameters);
void UnbindAll(u32 device);
void Present(u32 device);
// Presents `texture` (the frame's screen texture); `flags` is not used.
void Swap(u32 device, u32 texture, u32 flags);
void SetPresentInterval(u32 device, u32 interval);
// The back-buffer surface, with a reference added.
u32 GetBackBuffer(u32 device);

void Clear(u32 device, u32 count, u32 rects, u32 flags, u32 colour, f32 depth, u32 stencil, u32 reserved);
void SetRegisterShadow(u32 device, u32 index, u32 surface);
// The colour target `index` with a reference added, or 0.
u32 GetRegisterShadow(u32 device, u32 index);
void SetBoundSurface(u32 device, u32 surface);
u32 GetBoundSurface(u32 device);
// Resolve of the current colour target into `texture` (a3); the rest is passed through to the trace.
void ForwardCall(u32 device, u32 flags, u32 source_rect, u32 texture, u32 dest_point, u32 level, u32 slice,
                 u32 clear_colour, f32 depth, u32 stencil, u32 parameters);

void SetVertexDeclaration(u32 device, u32 declaration);
void SetStreamSource(u32 device, u32 stream, u32 buffer, u32 offset, u32 stride);
void SetIndices(u32 device, u32 buffer);
void SetTexture(u32 device, u32 sampler, u32 texture);
void SetVertexShader(u32 device, u32 program);  // program: console address of its name text
void SetPixelShader(u32 device, u32 program);

// Draws `index_count` indices from `start_index` of the bound index buffer (the caller converts a
// primitive count with IndexCountForPrimitives). Refused with a log line when anything it reads
// lies past the bound buffers.
void DrawIndexedVertices(u32 device, u32 type, s32 base_vertex, u32 start_index, u32 index_count);
// An inline primitive: BeginVertices gives where `count` vertices of `stride` bytes go (0 when
// refused); EndVertices draws them through the bound declaration.
u32 BeginVertices(u32 device, u32 type, u32 count, u32 stride);
void EndVertices(u32 device);

void SetVertexFloatConstants(u32 device, u32 first, u32 source, u32 count, u64 dirty_mask);
void SetPixelFloatConstants(u32 device, u32 first, u32 source, u32 count, u64 dirty_mask);
void SetVertexBooleanConstants(u32 device, u32 first, u32 words, u32 count);
void SetPixelBooleanConstants(u32 device, u32 first, u32 words, u32 count);
// The split of the shader registers between vertex and pixel programs.
void ReserveAndWrite(u32 device, u32 zero, u32 first, u32 second);

void SetRenderState(u32 device, u32 state, u32 value);
u32 GetRenderState(u32 device, u32 state);
void SetSamplerState(u32 device, u32 sampler, u32 state, u32 value);
u32 GetSamplerState(u32 device, u32 sampler, u32 state);
// The two per-sampler resets: addressing (wrap) and filtering (linear), for `count` samplers.
void ResetSamplerAddressing(u32 device, u32 sampler, u32 count);
void ResetSamplerFiltering(u32 device, u32 sampler, u32 count);

// Clears the filter fields (bits 18-20 and 13-15 of word 3) of sampler `slot`'s fetch state and
// marks the slot's fetch state changed.
void ClearFetchFilterFields(u32 device, u32 slot);

// Viewport from six words {x, y, width, height, f32 min depth, f32 max depth} at `record`.
void ApplyParameterBlock(u32 device, u32 record);
// Scissor from the command at `command`: four words {left, top, right, bottom} at +16, clipped
// to the viewport.
void ExecuteRecord(u32 device, u32 command);
// Copies the 1,536-byte ramp when it differs from the pending one; it takes effect at the next present.
void SetGammaRamp(u32 device, u32 flags, u32 ramp);

// Tiling and predication: every configuration here is one rectangle, so these do nothing.
void BeginTiling(u32 device, u32 flags, u32 count, u32 rects, u32 colour, f32 depth, u32 stencil);
void EndTiling(u32 device, u32 flags, u32 rect, u32 texture, u32 colour, f32 depth, u32 stencil, u32 parameters);
void SetPredication(u32 device, u32 mask);

}  // namespace GfxDevice

// Hands the device's work to `backend` from now on (null: the active backend); false for a dead
// device. For a backend that comes after the device was made (tests, a plug-in set up later).
bool SetDeviceBackend(u32 device, std::shared_ptr<zix::system::GraphicsBackend> backend);

// Reads of device state for tests and the effect framework.
struct DeviceViewport {
  u32 x, y, width, height;
  f32 min_depth, max_depth;
};
bool GetViewport(u32 device, DeviceViewport* viewport);
bool GetScissor(u32 device, s32 rect[4]);
bool GetVertexFloatConstant(u32 device, u32 reg, f32 out[4]);
bool GetPixelFloatConstant(u32 device, u32 reg, f32 out[4]);
bool GetVertexBooleanConstant(u32 device, u32 reg);
bool GetPixelBooleanConstant(u32 device, u32 reg);
u32 GetBoundTexture(u32 device, u32 sampler);

}  // namespace console::graphics
