#include "tools/pack_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>


namespace sample_data {

namespace {

// Appends little-endian numbers and bytes.
class PackWriter {
 public:
  PackWriter& U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  PackWriter& U16LE(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
  PackWriter& U32LE(uint32_t v) { return U16LE(static_cast<uint16_t>(v)).U16LE(static_cast<uint16_t>(v >> 16)); }
  PackWriter& Text(const char* text) {
    while (*text != 0) U8(static_cast<uint8_t>(*text++));
    return *this;
  }
  PackWriter& Fill(size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  PackWriter& Bytes(const PackBytes& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  PackBytes Take() { return std::move(bytes_); }

 private:
  PackBytes bytes_;
};

constexpr size_t kMaxBpeBlock = 65535;
// A pair is worth a code when it saves more than the table bytes it costs.
constexpr uint32_t kMinPairCount = 4;

// One block: replaces the most frequent pair with an unused code while codes and pairs last.
// `counts` holds a zero for each of the 65536 pairs, and does again on return (one table for all
// the blocks of an entry: an entry of many small blocks would otherwise make one each).
void EncodeBpeBlock(const uint8_t* in, size_t n, std::vector<uint32_t>& counts, PackWriter& out) {
  std::array<uint8_t, 256> left;
  std::array<uint8_t, 256> right{};
  std::array<bool, 256> used{};
  for (int i = 0; i < 256; ++i) left[i] = static_cast<uint8_t>(i);
  PackBytes text(in, in + n);
  for (uint8_t b : text) used[b] = true;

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

PackBuilder& PackBuilder::Add(uint32_t key, PackBytes data) {
  entries_.push_back({key, std::move(data)});
  return *this;
}

PackBytes PackBuilder::Build() const {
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
  PackWriter img;
  img.Text("PACH").U32LE(static_cast<uint32_t>(entries_.size()));
  for (size_t i : order) {
    img.U32LE(entries_[i].key).U32LE(offsets[i]).U32LE(static_cast<uint32_t>(entries_[i].data.size()));
  }
  for (const Entry& e : entries_) img.Bytes(e.data);
  return img.Take();
}

PackBytes BpeHeader(uint32_t unpackedSize) {
  PackWriter img;
  img.Text("BPE ").Fill(8).U32LE(unpackedSize);
  return img.Take();
}

PackBytes BpeEntry(const PackBytes& data, size_t blockSize) {
  blockSize = std::clamp<size_t>(blockSize, 1, kMaxBpeBlock);
  PackWriter img;
  img.Bytes(BpeHeader(static_cast<uint32_t>(data.size())));
  std::vector<uint32_t> counts(65536, 0);
  for (size_t at = 0; at < data.size(); at += blockSize) {
    EncodeBpeBlock(data.data() + at, std::min(blockSize, data.size() - at), counts, img);
  }
  return img.Take();
}

PackBytes ZlibEntry(const PackBytes& data, int level) {
  uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
  PackBytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("zlib could not compress the test data");
  }
  packed.resize(packedSize);
  PackWriter img;
  img.Text("ZLIB").U16LE(0x1230).U16LE(0).U32LE(static_cast<uint32_t>(packed.size()));
  img.U32LE(static_cast<uint32_t>(data.size())).Bytes(packed);
  return img.Take();
}

}  // namespace sample_data
