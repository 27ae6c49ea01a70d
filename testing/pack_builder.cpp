#include "testing/pack_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>

#include "testing/byte_image.h"

namespace testing_support {

namespace {

constexpr size_t kMaxBpeBlock = 65535;
// A pair is worth a code when it saves more than the table bytes it costs.
constexpr uint32_t kMinPairCount = 4;

// One block: replaces the most frequent pair with an unused code while codes and pairs last.
void EncodeBpeBlock(const uint8_t* in, size_t n, ByteImage& out) {
  std::array<uint8_t, 256> left;
  std::array<uint8_t, 256> right{};
  std::array<bool, 256> used{};
  for (int i = 0; i < 256; ++i) left[i] = static_cast<uint8_t>(i);
  Bytes text(in, in + n);
  for (uint8_t b : text) used[b] = true;

  std::vector<uint32_t> counts(65536, 0);
  for (;;) {
    int code = 0;
    while (code < 256 && used[code]) ++code;
    if (code == 256 || text.size() < 2) break;
    uint32_t best = 0;
    size_t bestPair = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      const size_t pair = (size_t{text[i]} << 8) | text[i + 1];
      if (++counts[pair] > best) {
        best = counts[pair];
        bestPair = pair;
      }
    }
    for (size_t i = 0; i + 1 < text.size(); ++i) counts[(size_t{text[i]} << 8) | text[i + 1]] = 0;
    if (best < kMinPairCount) break;

    const auto a = static_cast<uint8_t>(bestPair >> 8);
    const auto b = static_cast<uint8_t>(bestPair);
    size_t w = 0;
    for (size_t r = 0; r < text.size();) {
      if (r + 1 < text.size() && text[r] == a && text[r + 1] == b) {
        text[w++] = static_cast<uint8_t>(code);
        r += 2;
      } else {
        text[w++] = text[r++];
      }
    }
    text.resize(w);
    left[code] = a;
    right[code] = b;
    used[code] = true;
  }

  // The pair table: runs of literals as one count byte above 127 (then the next code's pair),
  // runs of pairs as one count byte of at most 127.
  auto literal = [&](int c) { return left[c] == c; };
  auto putPair = [&](int c) {
    out.U8(left[c]);
    if (!literal(c)) out.U8(right[c]);
  };
  int code = 0;
  while (code < 256) {
    int run = 0;
    while (code + run < 256 && literal(code + run) && run < 128) ++run;
    if (run > 0) {
      out.U8(static_cast<uint8_t>(127 + run));
      code += run;
      if (code == 256) break;
      putPair(code++);
    } else {
      int pairs = 0;
      while (code + pairs < 256 && !literal(code + pairs) && pairs < 128) ++pairs;
      out.U8(static_cast<uint8_t>(pairs - 1));
      for (int i = 0; i < pairs; ++i) putPair(code++);
    }
  }
  out.U16LE(static_cast<uint16_t>(text.size()));
  out.Bytes(text);
}

}  // namespace

PackBuilder& PackBuilder::Add(uint32_t key, Bytes data) {
  entries_.push_back({key, std::move(data)});
  return *this;
}

Bytes PackBuilder::Build() const {
  std::vector<size_t> order(entries_.size());
  std::vector<uint32_t> offsets(entries_.size());
  uint32_t payload = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    order[i] = i;
    offsets[i] = payload;
    payload += static_cast<uint32_t>(entries_[i].data.size());
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return entries_[a].key < entries_[b].key; });
  ByteImage img;
  img.Text("PACH").U32LE(static_cast<uint32_t>(entries_.size()));
  for (size_t i : order) {
    img.U32LE(entries_[i].key).U32LE(offsets[i]).U32LE(static_cast<uint32_t>(entries_[i].data.size()));
  }
  for (const Entry& e : entries_) img.Bytes(e.data);
  return img.Take();
}

Bytes BpeHeader(uint32_t unpackedSize) {
  ByteImage img;
  img.Text("BPE ").Fill(8).U32LE(unpackedSize);
  return img.Take();
}

Bytes BpeEntry(const Bytes& data, size_t blockSize) {
  blockSize = std::clamp<size_t>(blockSize, 1, kMaxBpeBlock);
  ByteImage img;
  img.Bytes(BpeHeader(static_cast<uint32_t>(data.size())));
  for (size_t at = 0; at < data.size(); at += blockSize) {
    EncodeBpeBlock(data.data() + at, std::min(blockSize, data.size() - at), img);
  }
  return img.Take();
}

Bytes ZlibEntry(const Bytes& data, int level) {
  uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("zlib could not compress the test data");
  }
  packed.resize(packedSize);
  ByteImage img;
  img.Text("ZLIB").U16LE(0x1230).U16LE(0).U32LE(static_cast<uint32_t>(packed.size()));
  img.U32LE(static_cast<uint32_t>(data.size())).Bytes(packed);
  return img.Take();
}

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
