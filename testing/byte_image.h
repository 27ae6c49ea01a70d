// Builds byte images of files and structures for format tests: packs, executable headers, saves.
//
//   ByteImage img;
//   img.Text("PACH").U32LE(2);
//   size_t count_at = img.Reserve32();   // patched once the value is known
//   ...
//   img.Patch32BE(count_at, n);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace testing_support {

class ByteImage {
 public:
  ByteImage& U8(uint8_t v);
  ByteImage& U16BE(uint16_t v);
  ByteImage& U32BE(uint32_t v);
  ByteImage& U64BE(uint64_t v);
  ByteImage& F32BE(float v);
  ByteImage& U16LE(uint16_t v);
  ByteImage& U32LE(uint32_t v);
  ByteImage& U64LE(uint64_t v);
  ByteImage& F32LE(float v);
  ByteImage& Bytes(const void* data, size_t size);
  ByteImage& Bytes(const std::vector<uint8_t>& data) { return Bytes(data.data(), data.size()); }
  // The text's bytes without a terminator.
  ByteImage& Text(std::string_view text);
  ByteImage& Fill(size_t count, uint8_t value = 0);
  // Pads with `value` up to a multiple of `alignment`.
  ByteImage& Align(size_t alignment, uint8_t value = 0);

  // Appends four zero bytes and gives their offset, for a value patched later.
  size_t Reserve32();
  void Patch32BE(size_t offset, uint32_t v);
  void Patch32LE(size_t offset, uint32_t v);
  void Patch16BE(size_t offset, uint16_t v);
  void Patch8(size_t offset, uint8_t v);

  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace testing_support
