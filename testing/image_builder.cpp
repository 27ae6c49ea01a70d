#include "testing/image_builder.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace console::gfxutil::testdata {
namespace {

void Put16(std::vector<u8>& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
void Put32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<u8>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

}  // namespace

std::vector<u8> MakePng(u32 width, u32 height, const std::vector<u32>& texels) {
  std::vector<u8> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<u8> row(static_cast<size_t>(width) * 4);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const u32 t = texels[static_cast<size_t>(y) * width + x];
      row[x * 4] = static_cast<u8>(t >> 16);
      row[x * 4 + 1] = static_cast<u8>(t >> 8);
      row[x * 4 + 2] = static_cast<u8>(t);
      row[x * 4 + 3] = static_cast<u8>(t >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<u8> MakeJpeg(u32 width, u32 height, const std::vector<u32>& texels) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<u8> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < height) {
    const u32 y = cinfo.next_scanline;
    for (u32 x = 0; x < width; ++x) {
      const u32 t = texels[static_cast<size_t>(y) * width + x];
      row[x * 3] = static_cast<u8>(t >> 16);
      row[x * 3 + 1] = static_cast<u8>(t >> 8);
      row[x * 3 + 2] = static_cast<u8>(t);
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<u8> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<u8> MakeBmp(u32 width, u32 height, const std::vector<u32>& texels, u32 bits, bool top_down) {
  const u32 stride = (width * (bits / 8) + 3) & ~3u;
  std::vector<u8> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + stride * height);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, top_down ? static_cast<u32>(-static_cast<s32>(height)) : height);
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);
  Put32(out, stride * height);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (u32 r = 0; r < height; ++r) {
    const u32 y = top_down ? r : height - 1 - r;
    const size_t start = out.size();
    for (u32 x = 0; x < width; ++x) {
      const u32 t = texels[static_cast<size_t>(y) * width + x];
      out.push_back(static_cast<u8>(t));
      out.push_back(static_cast<u8>(t >> 8));
      out.push_back(static_cast<u8>(t >> 16));
      if (bits == 32) out.push_back(static_cast<u8>(t >> 24));
    }
    out.resize(start + stride, 0);
  }
  return out;
}

std::vector<u8> MakeDds(u32 width, u32 height, DdsKind kind, const std::vector<u8>& payload, u32 levels, bool cube,
                        u32 depth) {
  std::vector<u8> out = {'D', 'D', 'S', ' '};
  u32 flags = 0x1007 | (levels > 1 ? 0x20000 : 0) | (depth > 0 ? 0x800000 : 0);
  Put32(out, 124);
  Put32(out, flags);
  Put32(out, height);
  Put32(out, width);
  Put32(out, 0);
  Put32(out, depth);
  Put32(out, levels);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);
  if (kind == DdsKind::kArgb32) {
    Put32(out, 0x41);  // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
  } else {
    Put32(out, 0x4);
    const char* code = kind == DdsKind::kDxt1 ? "DXT1" : kind == DdsKind::kDxt3 ? "DXT3" : "DXT5";
    out.insert(out.end(), code, code + 4);
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  }
  Put32(out, 0x1000);
  Put32(out, cube ? 0xFE00 : depth > 0 ? 0x200000 : 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<u8> DdsArgbPayload(const std::vector<u32>& texels) {
  std::vector<u8> out;
  for (u32 t : texels) Put32(out, t);
  return out;
}

}  // namespace console::gfxutil::testdata
