// Turns console resources and vertices into the host form a GPU backend draws (gpu_work.h):
// big-endian vertex elements become floats, level 0 of a texture becomes RGBA8 rows.
#pragma once

#include <array>
#include <vector>

#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "runtime/base/types.h"
#include "runtime/system/gpu_work.h"

namespace console::graphics {

// Components one element of `type` gives a shader; 0 for an unknown type.
u32 ElementComponents(u32 type);
// The element of `type` at console address `address` as floats (ElementComponents of them).
// Colours come out as red, green, blue, alpha in 0..1; packed normals as x, y, z in -1..1.
void ConvertElement(u32 type, u32 address, f32* out);

// The attributes of `vertices` (stream s's vertex v starts at base[s] + v x stride[s]); false
// when an element has an unknown type.
bool ConvertVertices(const std::vector<VertexElement>& elements, const std::array<u32, kStreamCount>& base,
                     const std::array<u32, kStreamCount>& stride, const std::vector<u32>& vertices,
                     std::vector<zix::system::GpuAttribute>* out);

// Level 0 of a live 2-D texture or surface as RGBA8 rows, top first; empty for anything else.
std::vector<u8> TexturePixels(u32 texture);
// The image record of a live texture or surface (id 0 for none or a dead one).
zix::system::GpuImage ImageOf(u32 resource);

}  // namespace console::graphics
