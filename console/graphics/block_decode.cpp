#include "console/graphics/block_decode.h"

namespace console::graphics {
namespace {

u32 Expand565(u16 c) {
  const u32 r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

u32 Mix(u32 a, u32 b, u32 wa, u32 wb, u32 div) {
  u32 out = 0;
  for (u32 shift = 0; shift < 24; shift += 8) {
    const u32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * wa + cb * wb) / div) << shift;
  }
  return out;
}

}  // namespace

void DecodeColourBlock(const u8* block, bool punch_through, u32 out[16]) {
  const u16 c0 = static_cast<u16>(block[0] | block[1] << 8), c1 = static_cast<u16>(block[2] | block[3] << 8);
  u32 colours[4];
  colours[0] = 0xFF000000 | Expand565(c0);
  colours[1] = 0xFF000000 | Expand565(c1);
  if (c0 > c1 || !punch_through) {
    colours[2] = 0xFF000000 | Mix(colours[0], colours[1], 2, 1, 3);
    colours[3] = 0xFF000000 | Mix(colours[0], colours[1], 1, 2, 3);
  } else {
    colours[2] = 0xFF000000 | Mix(colours[0], colours[1], 1, 1, 2);
    colours[3] = 0;
  }
  const u32 indices = block[4] | block[5] << 8 | block[6] << 16 | static_cast<u32>(block[7]) << 24;
  for (u32 i = 0; i < 16; ++i) out[i] = colours[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlphaBlock(const u8* block, u32 out[16]) {
  DecodeColourBlock(block + 8, false, out);
  for (u32 i = 0; i < 16; ++i) {
    const u32 a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
    out[i] = (out[i] & 0x00FFFFFF) | (a * 17) << 24;
  }
}

void DecodeInterpolatedAlphaBlock(const u8* block, u32 out[16]) {
  DecodeColourBlock(block + 8, false, out);
  const u32 a0 = block[0], a1 = block[1];
  u32 alpha[8] = {a0, a1};
  if (a0 > a1) {
    for (u32 i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (u32 i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    alpha[6] = 0;
    alpha[7] = 255;
  }
  u64 bits = 0;
  for (u32 i = 0; i < 6; ++i) bits |= static_cast<u64>(block[2 + i]) << (8 * i);
  for (u32 i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFF) | alpha[(bits >> (3 * i)) & 7] << 24;
}

}  // namespace console::graphics
