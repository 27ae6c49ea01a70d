// Decoding of the block-compressed texture formats: 4x4 texels per block, the two 16-bit 5:6:5
// end colours and 2-bit indices stored little-endian as in the common block-compressed files.
#pragma once

#include "runtime/base/types.h"

namespace console::graphics {

// Texels come out as A R G B words, row by row.
// 8-byte block; with `punch_through`, colour0 <= colour1 selects three colours and transparent black.
void DecodeColourBlock(const u8* block, bool punch_through, u32 out[16]);
// 16-byte block: 64 bits of 4-bit alpha, then a colour block.
void DecodeExplicitAlphaBlock(const u8* block, u32 out[16]);
// 16-byte block: two 8-bit alpha ends and 3-bit indices, then a colour block (kFormatBlock16).
void DecodeInterpolatedAlphaBlock(const u8* block, u32 out[16]);

}  // namespace console::graphics
