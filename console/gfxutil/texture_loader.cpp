#include "console/gfxutil/texture_loader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/gfxutil/image_decode.h"
#include "console/graphics/device.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::gfxutil {
namespace {

bool IsDefault(u32 value) { return value == kDefaultValue || value == 0; }

struct Request {
  const char* what;
  ImageShape shape;
  u32 width, height, depth, levels, usage, format, colour_key, out_info, out_texture;
};

// A layer scaled to w x h by nearest texel (the same size copies).
std::vector<u32> Scale(const u32* src, u32 sw, u32 sh, u32 w, u32 h) {
  std::vector<u32> out(static_cast<size_t>(w) * h);
  for (u32 y = 0; y < h; ++y) {
    const u32 sy = static_cast<u32>(static_cast<u64>(y) * sh / h);
    for (u32 x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = src[static_cast<size_t>(sy) * sw + static_cast<u64>(x) * sw / w];
  }
  return out;
}

// The next level: each texel the average of up to 2x2 texels.
std::vector<u32> Halve(const std::vector<u32>& src, u32 w, u32 h, u32* nw, u32* nh) {
  *nw = std::max(1u, w / 2);
  *nh = std::max(1u, h / 2);
  std::vector<u32> out(static_cast<size_t>(*nw) * *nh);
  for (u32 y = 0; y < *nh; ++y) {
    for (u32 x = 0; x < *nw; ++x) {
      u32 sum[4] = {}, n = 0;
      for (u32 dy = 0; dy < 2; ++dy) {
        for (u32 dx = 0; dx < 2; ++dx) {
          const u32 sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
          const u32 t = src[static_cast<size_t>(sy) * w + sx];
          for (u32 c = 0; c < 4; ++c) sum[c] += (t >> (8 * c)) & 0xFF;
          ++n;
        }
      }
      u32 t = 0;
      for (u32 c = 0; c < 4; ++c) t |= ((sum[c] + n / 2) / n) << (8 * c);
      out[static_cast<size_t>(y) * *nw + x] = t;
    }
  }
  return out;
}

void WriteLevel(u32 texture, u32 storage, u32 layer, u32 level, const std::vector<u32>& texels) {
  graphics::LevelLayout layout{};
  if (!graphics::TextureLevel(texture, layer, level, &layout)) return;
  for (u32 y = 0; y < layout.height; ++y) {
    const u32 row = storage + layout.offset + y * layout.pitch;
    for (u32 x = 0; x < layout.width; ++x) guest::Store32(row + x * 4, texels[static_cast<size_t>(y) * layout.width + x]);
  }
}

u32 Load(u32 data, u32 size, const Request& r) {
  if (r.out_texture != 0) guest::Store32(r.out_texture, 0);
  if (r.out_texture == 0 || data == 0 || size == 0 || !guest::RangeFits(data, size)) {
    zix::GfxLog().error("{}: no data or nowhere to put the texture", r.what);
    return graphics::kStatusInvalidCall;
  }
  const u32 format = IsDefault(r.format) ? graphics::kFormatArgb8 : r.format;
  if (format != graphics::kFormatArgb8 && format != graphics::kFormatXrgb8) {
    zix::GfxLog().error("{}: texture format {:#010x} is not offered for images", r.what, format);
    return graphics::kStatusInvalidCall;
  }
  std::vector<u8> bytes(size);
  guest::ReadBytes(data, bytes.data(), size);
  DecodedImage image;
  std::string error;
  if (!DecodeImage(bytes.data(), bytes.size(), &image, &error)) {
    zix::GfxLog().error("{}: image at {:#010x} ({} bytes) refused: {}", r.what, data, size, error);
    return kStatusInvalidData;
  }
  if (image.shape != r.shape) {
    zix::GfxLog().error("{}: the image at {:#010x} is not of that shape", r.what, data);
    return kStatusInvalidData;
  }
  const u32 width = IsDefault(r.width) ? image.width : r.width;
  const u32 height = IsDefault(r.height) ? image.height : r.height;
  const u32 depth = r.shape == ImageShape::kVolume ? (IsDefault(r.depth) ? image.layers : r.depth) : 1;
  if (width > kMaxImageEdge || height > kMaxImageEdge || depth > kMaxImageEdge) {
    zix::GfxLog().error("{}: requested size {}x{}x{} above 8192", r.what, width, height, depth);
    return graphics::kStatusInvalidCall;
  }
  if (r.shape == ImageShape::kVolume && depth != image.layers) {
    zix::GfxLog().error("{}: a volume of depth {} cannot be made from {} slices", r.what, depth, image.layers);
    return graphics::kStatusInvalidCall;
  }
  const u32 levels = r.shape == ImageShape::kVolume ? 1 : (IsDefault(r.levels) ? 0 : r.levels);
  u32 texture = 0;
  switch (r.shape) {
    case ImageShape::kPlain:
      texture = graphics::CreateTextureResource(width, height, 1, levels, r.usage, format, 0, 3);
      break;
    case ImageShape::kCube:
      texture = graphics::CreateCubeTextureResource(width, levels, r.usage, format);
      break;
    case ImageShape::kVolume:
      texture = graphics::CreateVolumeTextureResource(width, height, depth, 1, r.usage, format);
      break;
  }
  graphics::ResourceInfo info{};
  if (texture == 0 || !graphics::DescribeResource(texture, &info)) return graphics::kStatusOutOfMemory;
  const u32 layers = r.shape == ImageShape::kPlain ? 1 : image.layers;
  for (u32 layer = 0; layer < layers; ++layer) {
    const u32* source = image.texels.data() + static_cast<size_t>(image.width) * image.height * layer;
    std::vector<u32> level = Scale(source, image.width, image.height, width, height);
    if (r.colour_key != 0) {
      for (u32& t : level) {
        if (t == r.colour_key) t = 0;
      }
    }
    u32 w = width, h = height;
    for (u32 l = 0; l < info.levels; ++l) {
      WriteLevel(texture, info.storage, layer, l, level);
      if (l + 1 < info.levels) level = Halve(level, w, h, &w, &h);
    }
  }
  if (r.out_info != 0) {
    guest::Store32(r.out_info, image.width);
    guest::Store32(r.out_info + 4, image.height);
  }
  guest::Store32(r.out_texture, texture);
  return 0;
}

}  // namespace

u32 CreateTextureFromFileInMemory(u32 /*device*/, u32 data, u32 size, u32 width, u32 height, u32 levels, u32 usage,
                                  u32 format, u32 /*pool*/, u32 /*filter*/, u32 /*mip_filter*/, u32 colour_key,
                                  u32 out_info, u32 /*out_palette*/, u32 out_texture) {
  return Load(data, size,
              {"CreateTextureFromFileInMemory", ImageShape::kPlain, width, height, 1, levels, usage, format, colour_key,
               out_info, out_texture});
}

u32 CreateCubeTextureFromFileInMemory(u32 /*device*/, u32 data, u32 size, u32 edge, u32 levels, u32 usage, u32 format,
                                      u32 /*pool*/, u32 /*filter*/, u32 /*mip_filter*/, u32 colour_key, u32 out_info,
                                      u32 /*out_palette*/, u32 out_texture) {
  return Load(data, size,
              {"CreateCubeTextureFromFileInMemory", ImageShape::kCube, edge, edge, 1, levels, usage, format,
               colour_key, out_info, out_texture});
}

u32 CreateVolumeTextureFromFileInMemory(u32 /*device*/, u32 data, u32 size, u32 width, u32 height, u32 depth,
                                        u32 levels, u32 usage, u32 format, u32 /*pool*/, u32 /*filter*/,
                                        u32 /*mip_filter*/, u32 colour_key, u32 out_info, u32 /*out_palette*/,
                                        u32 out_texture) {
  return Load(data, size,
              {"CreateVolumeTextureFromFileInMemory", ImageShape::kVolume, width, height, depth, levels, usage, format,
               colour_key, out_info, out_texture});
}

}  // namespace console::gfxutil
