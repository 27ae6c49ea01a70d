// Codes of the console graphics runtime stand-in: texture formats, primitive types, vertex
// element types, render-state and sampler-state identifiers. The render-state numbers are the
// ones the game passes through its render commands; the rest are this stand-in's own choice.
#pragma once

#include "runtime/base/types.h"

namespace console::graphics {

// Texture and surface formats.
inline constexpr u32 kFormatArgb8 = 0x18280186;         // 32-bit colour, A R G B in a big-endian word
inline constexpr u32 kFormatXrgb8 = 0x28280106;         // 32-bit colour, alpha unused
inline constexpr u32 kFormatDepthStencil = 0x2D200196;  // 24-bit depth, 8-bit stencil in 32 bits
inline constexpr u32 kFormatFloat32 = 0x2DA2ABA4;       // one 32-bit float channel (shadow-map depths)
inline constexpr u32 kFormatBlock8 = 0x1A200052;        // 4x4 blocks of 8 bytes: two 565 colours, 2-bit indices
inline constexpr u32 kFormatBlock16 = 0x1A200054;       // 4x4 blocks of 16 bytes: interpolated alpha, then as above

struct FormatInfo {
  u32 block_size;   // texels along one side of a block: 1 or 4
  u32 block_bytes;  // bytes of one block (of one texel when block_size is 1)
};
// False for a format this stand-in does not know.
bool LookUpFormat(u32 format, FormatInfo* info);

// Storage is linear: row pitch (of blocks) rounded up to 256 bytes.
inline constexpr u32 kPitchAlignment = 256;

// Primitive types.
inline constexpr u32 kPrimitiveTriangleList = 4;
inline constexpr u32 kPrimitiveTriangleStrip = 6;
inline constexpr u32 kPrimitiveQuadList = 13;
// The per-primitive-type table: indices for `count` primitives (count x factor + addend); 0 for a
// type the table does not have.
u32 IndexCountForPrimitives(u32 type, u32 count);
// False for a type the device cannot draw.
bool IsKnownPrimitive(u32 type);

// Vertex element types of a declaration.
enum class ElementType : u32 {
  kFloat1 = 1,
  kFloat2 = 2,
  kFloat3 = 3,
  kFloat4 = 4,
  kHalf2 = 5,
  kHalf4 = 6,
  kUByte4 = 7,
  kColour = 8,        // A R G B bytes of a big-endian word
  kPackedNormal = 9,  // signed 10:10:10:2, x in the low bits
};
// Bytes of one element of `type`; 0 for an unknown type.
u32 ElementTypeSize(u32 type);
const char* ElementTypeName(u32 type);

// Vertex element usages (for the trace's names only).
const char* ElementUsageName(u32 usage);

// Render-state identifiers (the device keeps one word per identifier / 4).
inline constexpr u32 kRenderStateDepthEnable = 40;
inline constexpr u32 kRenderStateDepthFunction = 44;
inline constexpr u32 kRenderStateDepthWrite = 48;
inline constexpr u32 kRenderStateCullMode = 56;  // 0 off, 2 clockwise, 6 counter-clockwise
inline constexpr u32 kRenderStateBlendEnable = 60;
inline constexpr u32 kRenderStateSourceBlend = 72;
inline constexpr u32 kRenderStateDestinationBlend = 76;
inline constexpr u32 kRenderStateBlendOperation = 80;
inline constexpr u32 kRenderStateAlphaTestEnable = 96;
inline constexpr u32 kRenderStateAlphaReference = 100;
inline constexpr u32 kRenderStateAlphaFunction = 104;
inline constexpr u32 kRenderStateStencilEnable = 108;
inline constexpr u32 kRenderStateTwoSidedStencil = 112;
inline constexpr u32 kRenderStateStencilFunction = 128;
inline constexpr u32 kRenderStateStencilReference = 132;
inline constexpr u32 kRenderStateBackStencilFunction = 156;
inline constexpr u32 kRenderStateBackStencilReference = 160;
inline constexpr u32 kRenderStateColourWriteMask = 212;  // R 1, G 2, B 4, A 8
// Off (the default): draws are clipped by the viewport only, not by the scissor rectangle.
inline constexpr u32 kRenderStateScissorTestEnable = 236;
inline constexpr u32 kRenderStateCount = 512;            // identifiers 0..511, one word each per 4

// Sampler-state identifiers.
inline constexpr u32 kSamplerAddressU = 0;  // 0 wrap, 1 mirror, 2 clamp, 6 border
inline constexpr u32 kSamplerAddressV = 4;
inline constexpr u32 kSamplerMagFilter = 16;  // 0 point, 1 linear, 2 none
inline constexpr u32 kSamplerMinFilter = 20;
inline constexpr u32 kSamplerMipFilter = 24;
inline constexpr u32 kSamplerStateCount = 64;  // identifiers 0..63

inline constexpr u32 kSamplerCount = 32;
inline constexpr u32 kStreamCount = 16;
inline constexpr u32 kFloatConstantCount = 256;
inline constexpr u32 kBooleanConstantCount = 256;

}  // namespace console::graphics
