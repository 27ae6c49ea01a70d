#include "testing/keyed_stream_block_builder.h"

namespace testing_support {

namespace {

void PutKeyedLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PatchKeyedLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> EncodeItemList(const KeyedStreamEntrySpec& entry) {
  if (entry.rawItemList) return *entry.rawItemList;
  std::vector<uint8_t> out;
  uint32_t emptyRun = 0;
  auto flushRun = [&] {
    while (emptyRun > 0) {
      const uint32_t run = emptyRun < 95 ? emptyRun : 95;
      out.push_back(static_cast<uint8_t>(run));
      emptyRun -= run;
    }
  };
  for (const auto& item : entry.items) {
    if (!item) {
      ++emptyRun;
      continue;
    }
    flushRun();
    const size_t length = item->size();
    if (length >= 1 && length <= 159) {
      out.push_back(static_cast<uint8_t>(96 + length));
    } else {
      out.push_back(96);
      out.push_back(static_cast<uint8_t>(length));
      out.push_back(static_cast<uint8_t>(length >> 8));
    }
    out.insert(out.end(), item->begin(), item->end());
  }
  flushRun();
  return out;
}

}  // namespace

int32_t KeyedStreamKey(int32_t k1, uint8_t k2, uint8_t k3) {
  return static_cast<int32_t>(static_cast<uint32_t>(k1) * 65536u + k2 * 256u + k3);
}

std::vector<uint8_t> KeyedStreamBlock(const KeyedStreamBlockContents& contents) {
  std::vector<uint8_t> out = {'Y', 'M', static_cast<uint8_t>(contents.motionBlock ? 'K' : 'B'), 's'};
  PutKeyedLE32(out, contents.headerWord);
  out.resize(16, 0);
  std::vector<uint8_t> lengths = contents.recordLengths;
  lengths.resize(256, 0);
  out.insert(out.end(), lengths.begin(), lengths.end());
  PutKeyedLE32(out, static_cast<uint32_t>(contents.entries.size()));
  const size_t entriesAt = out.size();
  out.resize(entriesAt + kKeyedBlockEntrySize * contents.entries.size(), 0);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < contents.entries.size(); ++i) {
    const KeyedStreamEntrySpec& entry = contents.entries[i];
    const size_t at = entriesAt + i * kKeyedBlockEntrySize;
    PatchKeyedLE32(out, at, static_cast<uint32_t>(KeyedStreamKey(entry.k1, entry.k2, entry.k3)));
    const uint32_t count = entry.rawItemList ? entry.rawItemCount : static_cast<uint32_t>(entry.items.size());
    PatchKeyedLE32(out, at + 4, entry.noItems ? 0x000FFFFFu : static_cast<uint32_t>(data.size()));
    PatchKeyedLE32(out, at + 8, count);
    if (entry.noItems) continue;
    const std::vector<uint8_t> list = EncodeItemList(entry);
    data.insert(data.end(), list.begin(), list.end());
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> HeaderlessKeyedStreamBlock(const KeyedStreamBlockContents& contents) {
  std::vector<uint8_t> block = KeyedStreamBlock(contents);
  return std::vector<uint8_t>(block.begin() + kKeyedBlockLengthTable, block.end());
}

}  // namespace testing_support
