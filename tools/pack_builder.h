// Writes resource packs and their entry codings: "PACH" blocks, "BPE " entries from a small
// byte-pair encoder and "ZLIB" entries from the host zlib. The sample data and the tests write
// their packs with it.
//
//   PackBuilder pack;
//   pack.Add(7, BpeEntry(text)).Add(2, ZlibEntry(data)).Add(9, raw);
//   std::vector<uint8_t> bytes = pack.Build();   // entries sorted by key
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sample_data {

using PackBytes = std::vector<uint8_t>;

class PackBuilder {
 public:
  // Adds an entry; Build sorts the table by key. Entries' data are laid out in the order added.
  PackBuilder& Add(uint32_t key, PackBytes data);
  PackBytes Build() const;

 private:
  struct Entry {
    uint32_t key;
    PackBytes data;
  };
  std::vector<Entry> entries_;
};

// A "BPE " entry: header (unpacked size at offset 12) and blocks of at most `blockSize` input bytes
// (at most 65,535), each with the pair table the encoder found for it.
PackBytes BpeEntry(const PackBytes& data, size_t blockSize = 4096);

// The header of a "BPE " entry with the given unpacked size, for hand-made blocks.
PackBytes BpeHeader(uint32_t unpackedSize);

// A "ZLIB" entry: "ZLIB", version 0x1230, packed size, unpacked size, then the host zlib's stream.
PackBytes ZlibEntry(const PackBytes& data, int level = 6);

}  // namespace sample_data
