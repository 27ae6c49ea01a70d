// Decoders of the image files the game loads into textures: PNG, JPEG, BMP (24- and 32-bit) and
// DDS (32-bit colour and the three common block-compressed kinds; the only source of cube and
// volume images). Host code: the input is a byte range, every read is bounded by it, every edge
// is at most 8192 texels and every size is computed without overflow.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/base/types.h"

namespace console::gfxutil {

inline constexpr u32 kMaxImageEdge = 8192;

enum class ImageFile { kPng, kJpeg, kBmp, kDds };
enum class ImageShape { kPlain, kCube, kVolume };

struct DecodedImage {
  ImageFile file = ImageFile::kPng;
  ImageShape shape = ImageShape::kPlain;
  u32 width = 0, height = 0;
  u32 layers = 1;          // 6 for a cube, the depth of a volume
  std::vector<u32> texels;  // A R G B words; layer after layer, rows top-down
};

// False with the reason in `error` for data that is not a whole image of a supported kind.
bool DecodeImage(const u8* data, size_t size, DecodedImage* image, std::string* error);

}  // namespace console::gfxutil
