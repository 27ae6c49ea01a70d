#include "console/graphics/gpu_work_builder.h"

#include "console/graphics/block_decode.h"
#include "runtime/base/number.h"
#include "runtime/memory/guest_memory.h"

namespace console::graphics {

u32 ElementComponents(u32 type) {
  switch (static_cast<ElementType>(type)) {
    case ElementType::kFloat1: return 1;
    case ElementType::kFloat2: return 2;
    case ElementType::kFloat3: return 3;
    case ElementType::kFloat4: return 4;
    case ElementType::kHalf2: return 2;
    case ElementType::kHalf4: return 4;
    case ElementType::kUByte4: return 4;
    case ElementType::kColour: return 4;
    case ElementType::kPackedNormal: return 3;
  }
  return 0;
}

void ConvertElement(u32 type, u32 address, f32* out) {
  switch (static_cast<ElementType>(type)) {
    case ElementType::kFloat1:
    case ElementType::kFloat2:
    case ElementType::kFloat3:
    case ElementType::kFloat4:
      for (u32 i = 0; i < type; ++i) out[i] = guest::LoadF32(address + 4 * i);
      return;
    case ElementType::kHalf2:
    case ElementType::kHalf4:
      for (u32 i = 0; i < ElementComponents(type); ++i) out[i] = guest::HalfToFloat(guest::Load16(address + 2 * i));
      return;
    case ElementType::kUByte4:
      for (u32 i = 0; i < 4; ++i) out[i] = static_cast<f32>(guest::Load8(address + i));
      return;
    case ElementType::kColour: {
      const u32 argb = guest::Load32(address);
      out[0] = static_cast<f32>((argb >> 16) & 0xFF) / 255.0f;
      out[1] = static_cast<f32>((argb >> 8) & 0xFF) / 255.0f;
      out[2] = static_cast<f32>(argb & 0xFF) / 255.0f;
      out[3] = static_cast<f32>(argb >> 24) / 255.0f;
      return;
    }
    case ElementType::kPackedNormal: {
      const u32 w = guest::Load32(address);
      for (u32 i = 0; i < 3; ++i) {
        s32 v = static_cast<s32>((w >> (10 * i)) & 0x3FF);
        if (v & 0x200) v -= 0x400;
        out[i] = static_cast<f32>(std::max(v, -511)) / 511.0f;
      }
      return;
    }
  }
}

bool ConvertVertices(const std::vector<VertexElement>& elements, const std::array<u32, kStreamCount>& base,
                     const std::array<u32, kStreamCount>& stride, const std::vector<u32>& vertices,
                     std::vector<zix::system::GpuAttribute>* out) {
  out->clear();
  for (const VertexElement& e : elements) {
    const u32 n = ElementComponents(e.type);
    if (n == 0 || e.stream >= kStreamCount) return false;
    zix::system::GpuAttribute a;
    a.usage = e.usage;
    a.usage_index = e.usage_index;
    a.components = n;
    a.values.resize(vertices.size() * n);
    for (size_t v = 0; v < vertices.size(); ++v) {
      ConvertElement(e.type, base[e.stream] + vertices[v] * stride[e.stream] + e.offset, &a.values[v * n]);
    }
    out->push_back(std::move(a));
  }
  return true;
}

std::vector<u8> TexturePixels(u32 texture) {
  ResourceInfo info{};
  if (!DescribeResource(texture, &info) || info.storage == 0) return {};
  if (info.kind != ResourceKind::kTexture && info.kind != ResourceKind::kSurface) return {};
  LevelLayout level{};
  if (!TextureLevel(texture, 0, 0, &level)) return {};
  FormatInfo format{};
  if (!LookUpFormat(info.format, &format) || info.format == kFormatDepthStencil) return {};
  // The level must lie inside the storage before a byte of it is read.
  if (static_cast<u64>(level.offset) + level.size > info.storage_size ||
      static_cast<u64>(level.rows) * level.pitch > level.size) {
    return {};
  }
  const u32 w = level.width, h = level.height;
  std::vector<u8> rgba(static_cast<size_t>(w) * h * 4);
  auto put = [&](u32 x, u32 y, u32 argb, bool opaque) {
    if (x >= w || y >= h) return;
    u8* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    p[0] = static_cast<u8>(argb >> 16);
    p[1] = static_cast<u8>(argb >> 8);
    p[2] = static_cast<u8>(argb);
    p[3] = opaque ? 0xFF : static_cast<u8>(argb >> 24);
  };
  const u32 data = info.storage + level.offset;
  if (format.block_size == 1) {
    const bool opaque = info.format == kFormatXrgb8;
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) put(x, y, guest::Load32(data + y * level.pitch + x * 4), opaque);
    return rgba;
  }
  for (u32 by = 0; by < level.rows; ++by) {
    for (u32 bx = 0; bx < (w + 3) / 4; ++bx) {
      const u8* block = guest::View<const u8>(data + by * level.pitch + bx * format.block_bytes);
      u32 texels[16];
      if (info.format == kFormatBlock8) {
        DecodeColourBlock(block, true, texels);
      } else {
        DecodeInterpolatedAlphaBlock(block, texels);
      }
      for (u32 i = 0; i < 16; ++i) put(bx * 4 + i % 4, by * 4 + i / 4, texels[i], false);
    }
  }
  return rgba;
}

zix::system::GpuImage ImageOf(u32 resource) {
  zix::system::GpuImage image;
  ResourceInfo info{};
  if (resource == 0 || !DescribeResource(resource, &info)) return image;
  if (info.kind != ResourceKind::kTexture && info.kind != ResourceKind::kSurface) return image;
  image.id = resource;
  image.generation = info.generation;
  image.width = info.width;
  image.height = info.height;
  image.depth = info.format == kFormatDepthStencil;
  if (info.kind == ResourceKind::kTexture) image.pixels = [resource] { return TexturePixels(resource); };
  return image;
}

}  // namespace console::graphics
