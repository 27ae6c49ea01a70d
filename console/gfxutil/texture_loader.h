// Textures from image files in console memory (PNG, JPEG, BMP, DDS; cube and volume textures
// from DDS only). A width, height, level count or format of -1 (or 0) asks for the default: the
// source's size, a full chain of levels (one level for volumes), 32-bit colour. On success the
// texture is at `out_texture` and words 0 and 1 of the image information are the source width
// and height; on failure the status is negative, `out_texture` holds 0 and the image
// information is untouched.
#pragma once

#include "runtime/base/types.h"

namespace console::gfxutil {

inline constexpr u32 kDefaultValue = 0xFFFFFFFF;
inline constexpr u32 kStatusInvalidData = 0x88760B59;

u32 CreateTextureFromFileInMemory(u32 device, u32 data, u32 size, u32 width, u32 height, u32 levels, u32 usage,
                                  u32 format, u32 pool, u32 filter, u32 mip_filter, u32 colour_key, u32 out_info,
                                  u32 out_palette, u32 out_texture);
u32 CreateCubeTextureFromFileInMemory(u32 device, u32 data, u32 size, u32 edge, u32 levels, u32 usage, u32 format,
                                      u32 pool, u32 filter, u32 mip_filter, u32 colour_key, u32 out_info,
                                      u32 out_palette, u32 out_texture);
u32 CreateVolumeTextureFromFileInMemory(u32 device, u32 data, u32 size, u32 width, u32 height, u32 depth,
                                        u32 levels, u32 usage, u32 format, u32 pool, u32 filter, u32 mip_filter,
                                        u32 colour_key, u32 out_info, u32 out_palette, u32 out_texture);

}  // namespace console::gfxutil
