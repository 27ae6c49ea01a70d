#include "testing/pack_builder.h"

#include <random>

#include "testing/byte_image.h"

namespace testing_support {

Bytes SampleData(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"mesh ", "bone ", "frame ", "texture ", "0000", "ffff", "\x01\x02\x03\x04",
                                       "layer ", "anim ", "\0\0\0\0\0\0\0\0", "key ", "node "};
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const uint32_t pick = random() % 16;
    if (pick < 12) {
      const char* word = kWords[pick];
      const size_t length = pick == 9 ? 8 : std::char_traits<char>::length(word);
      out.insert(out.end(), word, word + length);
    } else {
      out.push_back(static_cast<uint8_t>(random()));
    }
  }
  out.resize(size);
  return out;
}

std::vector<MalformedPack> MalformedPacks() {
  std::vector<MalformedPack> packs;
  const Bytes text = SampleData(600, 7);

  {
    // Five entries announced, one present.
    Bytes bytes = PackBuilder().Add(1, text).Build();
    bytes[4] = 5;
    packs.push_back({"count past the end", bytes, 1});
  }
  {
    Bytes bytes = PackBuilder().Add(1, Bytes(16, 0xAA)).Add(2, Bytes(16, 0xBB)).Build();
    // Entry 1's offset (table word at 8 + 12 + 4) points one byte past what still fits.
    ByteImage patch;
    patch.Bytes(bytes);
    patch.Patch32LE(8 + 12 + 4, 17);
    packs.push_back({"offset past the end", patch.Take(), 2});
  }
  {
    Bytes entry = ZlibEntry(text);
    const uint32_t cut = static_cast<uint32_t>((entry.size() - 16) / 2);
    entry.resize(16 + cut);
    ByteImage patch;
    patch.Bytes(entry);
    patch.Patch32LE(8, cut);
    packs.push_back({"truncated zlib", PackBuilder().Add(3, patch.Take()).Build(), 3});
  }
  {
    // Codes 0-127 literal, 128 -> (129, 0), 129 -> (128, 0), the rest literal; one packed byte 128.
    ByteImage entry;
    entry.Bytes(BpeHeader(16)).U8(0xFF).U8(0x81).U8(0x00).U8(0x00).U8(0x80).U8(0x00).U8(0xFD);
    entry.U16LE(1).U8(0x80);
    packs.push_back({"cyclic BPE pair table", PackBuilder().Add(4, entry.Take()).Build(), 4});
  }
  {
    Bytes entry = BpeEntry(text, 256);
    entry[12] = static_cast<uint8_t>(text.size() - 1);
    entry[13] = static_cast<uint8_t>((text.size() - 1) >> 8);
    packs.push_back({"expansion past the unpacked size", PackBuilder().Add(5, entry).Build(), 5});
  }
  {
    Bytes bytes = PackBuilder().Add(6, Bytes(8, 1)).Add(7, Bytes(8, 2)).Build();
    ByteImage patch;
    patch.Bytes(bytes);
    patch.Patch32LE(8 + 12, 5);  // entry 1's key below entry 0's
    packs.push_back({"keys out of order", patch.Take(), 6});
  }
  return packs;
}

}  // namespace testing_support
