// Small image files built in memory, for the tests and the fuzz seeds: PNG and JPEG through
// libpng and libjpeg, BMP and DDS byte by byte. Texels are A R G B words, rows top-down.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/base/types.h"

namespace console::gfxutil::testdata {

std::vector<u8> MakePng(u32 width, u32 height, const std::vector<u32>& texels);
// Quality 100 without chroma subsampling, so flat colours come back within a step or two.
std::vector<u8> MakeJpeg(u32 width, u32 height, const std::vector<u32>& texels);
// 24-bit (alpha dropped) or 32-bit; bottom-up unless `top_down`.
std::vector<u8> MakeBmp(u32 width, u32 height, const std::vector<u32>& texels, u32 bits, bool top_down = false);

enum class DdsKind { kArgb32, kDxt1, kDxt3, kDxt5 };
// `payload` is what follows the header (texels as little-endian words for kArgb32, blocks for the
// compressed kinds). `layers` 6 makes a cube; `depth` above 0 a volume.
std::vector<u8> MakeDds(u32 width, u32 height, DdsKind kind, const std::vector<u8>& payload, u32 levels = 1,
                        bool cube = false, u32 depth = 0);
// The texels as the 32-bit DDS payload.
std::vector<u8> DdsArgbPayload(const std::vector<u32>& texels);

}  // namespace console::gfxutil::testdata
