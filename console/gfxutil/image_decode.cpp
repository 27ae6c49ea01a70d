#include "console/gfxutil/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "console/graphics/block_decode.h"

namespace console::gfxutil {
namespace {

// No decoded image is larger than this (an 8192 x 8192 cube would be 1.5 GiB).
constexpr u64 kMaxTexels = 64ull << 20;

u32 Le16(const u8* p) { return p[0] | p[1] << 8; }
u32 Le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

bool RefuseImage(std::string* error, std::string reason) {
  *error = std::move(reason);
  return false;
}

bool CheckSize(u64 width, u64 height, u64 layers, std::string* error) {
  if (width == 0 || height == 0 || layers == 0) return RefuseImage(error, "empty image");
  if (width > kMaxImageEdge || height > kMaxImageEdge || layers > kMaxImageEdge) {
    return RefuseImage(error, "image edge above 8192");
  }
  if (width * height * layers > kMaxTexels) return RefuseImage(error, "image too large");
  return true;
}

// --- PNG ---

struct PngSource {
  const u8* data;
  size_t size, offset;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

void PngWarning(png_structp, png_const_charp) {}

void PngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text != nullptr) *text = message;
  png_longjmp(png, 1);
}

// Plain C-style on purpose: setjmp/longjmp must not pass over live C++ objects.
bool DecodePngInto(const u8* data, size_t size, DecodedImage* image, std::string* reason) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Volatile: it changes between setjmp and a possible longjmp, and the error path frees it.
  png_bytep* volatile rows = nullptr;
  PngSource source{data, size, 0};
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxImageEdge, kMaxImageEdge);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");
  image->width = width;
  image->height = height;
  image->texels.resize(static_cast<size_t>(width) * height);
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(image->texels.data() + y * width);
  png_read_image(png, rows);
  png_free(png, rows);
  rows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  // Rows hold R G B A bytes; make A R G B words.
  for (u32& t : image->texels) {
    const u8* b = reinterpret_cast<const u8*>(&t);
    t = static_cast<u32>(b[3]) << 24 | b[0] << 16 | b[1] << 8 | b[2];
  }
  return true;
}

bool DecodePng(const u8* data, size_t size, DecodedImage* image, std::string* error) {
  std::string reason = "corrupt PNG";
  if (!DecodePngInto(data, size, image, &reason)) return RefuseImage(error, "PNG: " + reason);
  return CheckSize(image->width, image->height, 1, error);
}

// --- JPEG ---

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  e->manager.format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Corrupt-data warnings (level -1) are counted, not printed: a file with any is refused.
void JpegQuiet(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

bool DecodeJpegInto(const u8* data, size_t size, DecodedImage* image, char* reason) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = JpegExit;
  err.manager.emit_message = JpegQuiet;
  err.message[0] = 0;
  std::vector<u8>* row = new std::vector<u8>();
  if (setjmp(err.jump)) {
    std::snprintf(reason, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&cinfo);
    delete row;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<u8*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxImageEdge ||
      cinfo.image_height > kMaxImageEdge) {
    std::snprintf(reason, JMSG_LENGTH_MAX, "image edge above 8192");
    jpeg_destroy_decompress(&cinfo);
    delete row;
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    std::snprintf(reason, JMSG_LENGTH_MAX, "unexpected component count");
    jpeg_destroy_decompress(&cinfo);
    delete row;
    return false;
  }
  const u32 width = cinfo.output_width, height = cinfo.output_height;
  image->width = width;
  image->height = height;
  image->texels.assign(static_cast<size_t>(width) * height, 0);
  row->resize(static_cast<size_t>(width) * 3);
  while (cinfo.output_scanline < height) {
    const u32 y = cinfo.output_scanline;
    JSAMPROW line = row->data();
    if (jpeg_read_scanlines(&cinfo, &line, 1) != 1) break;
    for (u32 x = 0; x < width; ++x) {
      const u8* p = row->data() + x * 3;
      image->texels[static_cast<size_t>(y) * width + x] = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
    }
  }
  const bool clean = cinfo.output_scanline == height && err.manager.num_warnings == 0;
  if (clean) jpeg_finish_decompress(&cinfo);
  const bool whole = clean && err.manager.num_warnings == 0;
  if (!whole) std::snprintf(reason, JMSG_LENGTH_MAX, "corrupt or truncated data");
  jpeg_destroy_decompress(&cinfo);
  delete row;
  return whole;
}

bool DecodeJpeg(const u8* data, size_t size, DecodedImage* image, std::string* error) {
  char reason[JMSG_LENGTH_MAX] = "corrupt JPEG";
  if (!DecodeJpegInto(data, size, image, reason)) return RefuseImage(error, std::string("JPEG: ") + reason);
  return CheckSize(image->width, image->height, 1, error);
}

// --- BMP ---

bool DecodeBmp(const u8* data, size_t size, DecodedImage* image, std::string* error) {
  if (size < 54) return RefuseImage(error, "BMP: truncated header");
  const u32 pixel_offset = Le32(data + 10);
  const u32 header_size = Le32(data + 14);
  if (header_size < 40 || header_size > size - 14) return RefuseImage(error, "BMP: unsupported header");
  const s32 width = static_cast<s32>(Le32(data + 18));
  const s32 height = static_cast<s32>(Le32(data + 22));
  const u32 bits = Le16(data + 28), compression = Le32(data + 30);
  if (bits != 24 && bits != 32) return RefuseImage(error, "BMP: only 24- and 32-bit images");
  if (compression != 0 && !(compression == 3 && bits == 32)) return RefuseImage(error, "BMP: compressed");
  if (width <= 0 || height == 0 || height == INT32_MIN) return RefuseImage(error, "BMP: bad size");
  const bool top_down = height < 0;
  const u64 w = static_cast<u64>(width), h = top_down ? static_cast<u64>(-static_cast<s64>(height)) : height;
  if (!CheckSize(w, h, 1, error)) return false;
  const u64 stride = (w * (bits / 8) + 3) & ~3ull;
  if (pixel_offset > size || stride * h > size - pixel_offset) return RefuseImage(error, "BMP: truncated pixels");
  image->width = static_cast<u32>(w);
  image->height = static_cast<u32>(h);
  image->texels.resize(w * h);
  for (u64 y = 0; y < h; ++y) {
    const u8* row = data + pixel_offset + stride * (top_down ? y : h - 1 - y);
    for (u64 x = 0; x < w; ++x) {
      const u8* p = row + x * (bits / 8);
      const u32 alpha = bits == 32 ? p[3] : 0xFF;
      image->texels[y * w + x] = alpha << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
  }
  return true;
}

// --- DDS ---

constexpr u32 kDdsHeaderSize = 124;
constexpr u32 kDdsFlagDepth = 0x800000;
constexpr u32 kDdsFlagMipCount = 0x20000;
constexpr u32 kPixelFourCc = 0x4;
constexpr u32 kPixelRgb = 0x40;
constexpr u32 kCaps2Cube = 0x200;
constexpr u32 kCaps2AllFaces = 0xFC00;
constexpr u32 kCaps2Volume = 0x200000;

u32 FourCc(const char* s) { return Le32(reinterpret_cast<const u8*>(s)); }

u32 Shift(u32 mask) {
  u32 s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

u32 Channel(u32 value, u32 mask, u32 fallback) {
  if (mask == 0) return fallback;
  const u32 v = (value & mask) >> Shift(mask);
  const u32 max = mask >> Shift(mask);
  return max == 0 ? fallback : static_cast<u32>((static_cast<u64>(v) * 255 + max / 2) / max);
}

bool DecodeDds(const u8* data, size_t size, DecodedImage* image, std::string* error) {
  if (size < 4 + kDdsHeaderSize) return RefuseImage(error, "DDS: truncated header");
  const u8* h = data + 4;
  if (Le32(h) != kDdsHeaderSize || Le32(h + 72) != 32) return RefuseImage(error, "DDS: bad header size");
  const u32 flags = Le32(h + 4);
  const u32 height = Le32(h + 8), width = Le32(h + 12);
  const u32 depth_field = Le32(h + 20);
  const u32 mip_field = Le32(h + 24);
  const u32 pf_flags = Le32(h + 76), four_cc = Le32(h + 80), rgb_bits = Le32(h + 84);
  const u32 r_mask = Le32(h + 88), g_mask = Le32(h + 92), b_mask = Le32(h + 96), a_mask = Le32(h + 100);
  const u32 caps2 = Le32(h + 108);

  enum { kRgb32, kBc1, kBc2, kBc3 } kind;
  if (pf_flags & kPixelFourCc) {
    if (four_cc == FourCc("DXT1")) kind = kBc1;
    else if (four_cc == FourCc("DXT3")) kind = kBc2;
    else if (four_cc == FourCc("DXT5")) kind = kBc3;
    else return RefuseImage(error, "DDS: unsupported compression");
  } else if ((pf_flags & kPixelRgb) && rgb_bits == 32) {
    kind = kRgb32;
  } else {
    return RefuseImage(error, "DDS: only 32-bit colour and DXT1/3/5");
  }

  u32 layers = 1;
  image->shape = ImageShape::kPlain;
  if (caps2 & kCaps2Cube) {
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) return RefuseImage(error, "DDS: cube without all six faces");
    if (width != height) return RefuseImage(error, "DDS: cube faces are not square");
    layers = 6;
    image->shape = ImageShape::kCube;
  } else if ((caps2 & kCaps2Volume) && (flags & kDdsFlagDepth)) {
    layers = depth_field;
    image->shape = ImageShape::kVolume;
  }
  if (!CheckSize(width, height, layers, error)) return false;
  const u32 levels = (flags & kDdsFlagMipCount) && mip_field > 1 ? mip_field : 1;
  if (levels > 32) return RefuseImage(error, "DDS: bad level count");

  // Bytes of one 2-D level.
  auto level_bytes = [&](u64 w, u64 h2) -> u64 {
    if (kind == kRgb32) return w * h2 * 4;
    return ((w + 3) / 4) * ((h2 + 3) / 4) * (kind == kBc1 ? 8 : 16);
  };
  // Level 0 of each layer; a cube's faces each carry their whole chain, a volume's level 0 holds
  // every slice one after another.
  u64 face_stride = 0;
  for (u32 l = 0; l < levels; ++l) {
    face_stride += level_bytes(std::max<u64>(1, width >> l), std::max<u64>(1, height >> l));
  }
  const u64 slice_bytes = level_bytes(width, height);
  const u64 needed = image->shape == ImageShape::kCube ? face_stride * 6 : slice_bytes * layers;
  if (needed > size - 4 - kDdsHeaderSize) return RefuseImage(error, "DDS: truncated pixels");

  image->width = width;
  image->height = height;
  image->layers = layers;
  image->texels.assign(static_cast<size_t>(width) * height * layers, 0);
  const u8* pixels = data + 4 + kDdsHeaderSize;
  for (u32 layer = 0; layer < layers; ++layer) {
    const u8* src = pixels + (image->shape == ImageShape::kCube ? face_stride : slice_bytes) * layer;
    u32* out = image->texels.data() + static_cast<size_t>(width) * height * layer;
    if (kind == kRgb32) {
      for (u64 i = 0; i < static_cast<u64>(width) * height; ++i) {
        const u32 v = Le32(src + i * 4);
        out[i] = Channel(v, a_mask, 0xFF) << 24 | Channel(v, r_mask, 0) << 16 | Channel(v, g_mask, 0) << 8 |
                 Channel(v, b_mask, 0);
      }
      continue;
    }
    const u32 blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
    const u32 block_bytes = kind == kBc1 ? 8 : 16;
    for (u32 by = 0; by < blocks_y; ++by) {
      for (u32 bx = 0; bx < blocks_x; ++bx) {
        const u8* block = src + (static_cast<u64>(by) * blocks_x + bx) * block_bytes;
        u32 texels[16];
        if (kind == kBc1) graphics::DecodeColourBlock(block, true, texels);
        else if (kind == kBc2) graphics::DecodeExplicitAlphaBlock(block, texels);
        else graphics::DecodeInterpolatedAlphaBlock(block, texels);
        for (u32 ty = 0; ty < 4; ++ty) {
          for (u32 tx = 0; tx < 4; ++tx) {
            const u32 x = bx * 4 + tx, y = by * 4 + ty;
            if (x < width && y < height) out[static_cast<size_t>(y) * width + x] = texels[ty * 4 + tx];
          }
        }
      }
    }
  }
  return true;
}

}  // namespace

bool DecodeImage(const u8* data, size_t size, DecodedImage* image, std::string* error) {
  *image = DecodedImage{};
  bool ok = false;
  if (data == nullptr || size < 4) {
    return RefuseImage(error, "not an image");
  } else if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
    image->file = ImageFile::kPng;
    ok = DecodePng(data, size, image, error);
  } else if (data[0] == 0xFF && data[1] == 0xD8) {
    image->file = ImageFile::kJpeg;
    ok = DecodeJpeg(data, size, image, error);
  } else if (data[0] == 'B' && data[1] == 'M') {
    image->file = ImageFile::kBmp;
    ok = DecodeBmp(data, size, image, error);
  } else if (std::memcmp(data, "DDS ", 4) == 0) {
    image->file = ImageFile::kDds;
    ok = DecodeDds(data, size, image, error);
  } else {
    return RefuseImage(error, "not an image of a supported kind");
  }
  if (!ok) *image = DecodedImage{};
  return ok;
}

}  // namespace console::gfxutil
