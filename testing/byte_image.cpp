#include "testing/byte_image.h"

#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {
template <typename T>
void PutBE(std::vector<uint8_t>& out, T v, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * (n - 1 - i))));
}
template <typename T>
void PutLE(std::vector<uint8_t>& out, T v, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t FloatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}
void CheckPatch(size_t offset, size_t width, size_t size) {
  if (offset + width > size) throw std::out_of_range("ByteImage patch past the end");
}
}  // namespace

ByteImage& ByteImage::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
ByteImage& ByteImage::U16BE(uint16_t v) { PutBE(bytes_, v, 2); return *this; }
ByteImage& ByteImage::U32BE(uint32_t v) { PutBE(bytes_, v, 4); return *this; }
ByteImage& ByteImage::U64BE(uint64_t v) { PutBE(bytes_, v, 8); return *this; }
ByteImage& ByteImage::F32BE(float v) { return U32BE(FloatBits(v)); }
ByteImage& ByteImage::U16LE(uint16_t v) { PutLE(bytes_, v, 2); return *this; }
ByteImage& ByteImage::U32LE(uint32_t v) { PutLE(bytes_, v, 4); return *this; }
ByteImage& ByteImage::U64LE(uint64_t v) { PutLE(bytes_, v, 8); return *this; }
ByteImage& ByteImage::F32LE(float v) { return U32LE(FloatBits(v)); }

ByteImage& ByteImage::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return *this;
}

ByteImage& ByteImage::Text(std::string_view text) { return Bytes(text.data(), text.size()); }

ByteImage& ByteImage::Fill(size_t count, uint8_t value) {
  bytes_.insert(bytes_.end(), count, value);
  return *this;
}

ByteImage& ByteImage::Align(size_t alignment, uint8_t value) {
  while (alignment > 1 && bytes_.size() % alignment != 0) bytes_.push_back(value);
  return *this;
}

size_t ByteImage::Reserve32() {
  const size_t at = bytes_.size();
  Fill(4);
  return at;
}

void ByteImage::Patch32BE(size_t offset, uint32_t v) {
  CheckPatch(offset, 4, bytes_.size());
  for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
void ByteImage::Patch32LE(size_t offset, uint32_t v) {
  CheckPatch(offset, 4, bytes_.size());
  for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
void ByteImage::Patch16BE(size_t offset, uint16_t v) {
  CheckPatch(offset, 2, bytes_.size());
  bytes_[offset] = static_cast<uint8_t>(v >> 8);
  bytes_[offset + 1] = static_cast<uint8_t>(v);
}
void ByteImage::Patch8(size_t offset, uint8_t v) {
  CheckPatch(offset, 1, bytes_.size());
  bytes_[offset] = v;
}

}  // namespace testing_support
