// Builds resource packs and their entry codings for tests and benchmarks: "PACH" blocks, "BPE "
// entries from a small byte-pair encoder, "ZLIB" entries from the host zlib, and a set of malformed
// packs that the pack code must refuse.
//
//   PackBuilder pack;
//   pack.Add(7, BpeEntry(text)).Add(2, ZlibEntry(data)).Add(9, raw);
//   std::vector<uint8_t> bytes = pack.Build();   // entries sorted by key
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

class PackBuilder {
 public:
  // Adds an entry; Build sorts the table by key. Entries' data are laid out in the order added.
  PackBuilder& Add(uint32_t key, Bytes data);
  Bytes Build() const;

 private:
  struct Entry {
    uint32_t key;
    Bytes data;
  };
  std::vector<Entry> entries_;
};

// A "BPE " entry: header (unpacked size at offset 12) and blocks of at most `blockSize` input bytes
// (at most 65,535), each with the pair table the encoder found for it.
Bytes BpeEntry(const Bytes& data, size_t blockSize = 4096);

// The header of a "BPE " entry with the given unpacked size, for hand-made blocks.
Bytes BpeHeader(uint32_t unpackedSize);

// A "ZLIB" entry: "ZLIB", version 0x1230, packed size, unpacked size, then the host zlib's stream.
Bytes ZlibEntry(const Bytes& data, int level = 6);

// Packs that are wrong in one way each; `key` is an entry whose use must be refused.
struct MalformedPack {
  std::string name;
  Bytes bytes;
  uint32_t key;
};
std::vector<MalformedPack> MalformedPacks();

// Bytes that compress moderately, as game data does: words from a small vocabulary and runs.
Bytes SampleData(size_t size, uint32_t seed);

}  // namespace testing_support
