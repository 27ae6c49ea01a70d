#include "tools/ctrp_builder.h"

#include <cstring>

namespace sample_data {

namespace {

namespace format = game::ctrp_format;

constexpr uint32_t kNameBytes = 16;

void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) { PutLE(out, value, 4); }
void Put16(std::vector<uint8_t>& out, uint16_t value) { PutLE(out, value, 2); }
void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  Put32(out, bits);
}
// A text in a zero-padded field of `size` bytes (cut when longer).
void PutPadded(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

uint64_t RoundUp16(uint64_t bytes) { return (bytes + 15) / 16 * 16; }

// The side arrays an emitter gets: the oriented render type's, then its evaluators'.
std::array<bool, format::kSideArrayCount> SideArraysOf(const CtrpEmitterDescription& e) {
  std::array<bool, format::kSideArrayCount> arrays{};
  arrays[0] = e.renderType == format::kOrientedRenderType;
  for (const CtrpTrackDescription& t : e.tracks) {
    const uint32_t array = format::SideArrayOfEvaluator(t.evaluatorId);
    if (array < format::kSideArrayCount) arrays[array] = true;
  }
  return arrays;
}

uint32_t StoredCountOf(const CtrpTrackDescription& t) {
  return t.storedCount.value_or(static_cast<uint32_t>(t.params.size()));
}

}  // namespace

uint32_t CtrpArenaBytes(const CtrpBlockDescription& d) {
  uint64_t bytes = format::kRecordSizes[0];
  for (const CtrpEmitterDescription& e : d.emitters) {
    bytes += format::kRecordSizes[1] + uint64_t{e.capacity} * format::kRecordSizes[4] +
             e.tracks.size() * format::kRecordSizes[2];
    for (const CtrpTrackDescription& t : e.tracks) bytes += uint64_t{StoredCountOf(t)} * 4 + t.stateSize;
    const auto arrays = SideArraysOf(e);
    for (uint32_t k = 0; k < format::kSideArrayCount; ++k) {
      if (arrays[k]) bytes += RoundUp16(uint64_t{format::kSideArrayEntrySizes[k]} * e.capacity);
    }
  }
  bytes += format::kRecordSizes[6] + d.names.size() * format::kRecordSizes[7];
  return static_cast<uint32_t>(bytes);
}

std::array<uint32_t, format::kRecordKinds> CtrpRecordCounts(const CtrpBlockDescription& d) {
  std::array<uint32_t, format::kRecordKinds> counts{};
  counts[0] = 1;
  counts[1] = static_cast<uint32_t>(d.emitters.size());
  for (const CtrpEmitterDescription& e : d.emitters) {
    counts[2] += static_cast<uint32_t>(e.tracks.size());
    counts[4] += e.capacity;
    counts[5] += e.capacity;
  }
  counts[6] = 1;
  counts[7] = static_cast<uint32_t>(d.names.size());
  return counts;
}

std::vector<uint8_t> BuildCtrpBlock(const CtrpBlockDescription& d) {
  const auto counts = d.recordCounts.value_or(CtrpRecordCounts(d));
  uint32_t arena = CtrpArenaBytes(d);
  // A block written with other record sizes states its arena in those sizes.
  for (uint32_t k = 0; k < format::kRecordKinds; ++k) arena -= (format::kRecordSizes[k] - d.recordSizes[k]) * counts[k];
  std::vector<uint8_t> out;
  Put32(out, d.magic);
  Put32(out, d.version);
  Put32(out, d.arenaSize.value_or(arena));
  Put16(out, d.emitterCount.value_or(static_cast<uint16_t>(d.emitters.size())));
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (uint32_t size : d.recordSizes) Put32(out, size);
  for (uint32_t count : counts) Put32(out, count);
  Put32(out, 0);
  for (const CtrpEmitterDescription& e : d.emitters) {
    PutPadded(out, e.tag, 8);
    Put32(out, e.renderType);
    Put32(out, e.wordB);
    PutPadded(out, e.name, 16);
    Put16(out, e.capacity);
    Put16(out, e.trackCount.value_or(static_cast<uint16_t>(e.tracks.size())));
    PutFloat(out, e.trailSpacing);
    Put16(out, e.trailSteps);
    Put16(out, e.cornerSelector);
    Put32(out, e.wordF);
    Put32(out, e.wordG);
    Put32(out, e.translationOnly);
    for (const CtrpTrackDescription& t : e.tracks) {
      PutPadded(out, t.tag, 8);
      Put32(out, t.evaluatorId);
      Put32(out, t.firstFrame);
      Put32(out, t.endFrame);
      Put32(out, StoredCountOf(t));
      for (float value : t.params) PutFloat(out, value);
      Put32(out, t.stateSize);
    }
  }
  PutPadded(out, d.nameTableTag, 8);
  Put32(out, d.nameCount.value_or(static_cast<uint32_t>(d.names.size())));
  PutPadded(out, "", 16);
  Put32(out, 0);
  for (const std::string& name : d.names) PutPadded(out, name, kNameBytes);
  return out;
}

}  // namespace sample_data
