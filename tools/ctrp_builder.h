// Writes CTRP effect blocks from a description, for the tests, the fuzz seeds and the sample's
// effect. By default every count, size and tag is the one the loader expects and the arena size is
// exactly what the loader takes; each can be overridden to build a faulty block.
//
//   CtrpBlockDescription d;
//   CtrpEmitterDescription e;
//   e.capacity = 16;
//   e.tracks = {CtrpTrack(0).End(30).Params({2, 0, 20, 0})};
//   d.emitters = {e};
//   d.names = {"spark"};
//   std::vector<uint8_t> block = BuildCtrpBlock(d);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/ctrp/block_format.h"

namespace sample_data {

struct CtrpTrackDescription {
  uint32_t evaluatorId = 0;
  uint32_t firstFrame = 0;
  uint32_t endFrame = 0xFFFFFFFF;
  std::vector<float> params;  // all written; the stored count is their number unless overridden
  std::optional<uint32_t> storedCount;
  uint32_t stateSize = 0;  // as stored; the loader wants the evaluator's own size
  std::string tag = game::ctrp_format::kTrackTag;

  CtrpTrackDescription& First(uint32_t frame) { return firstFrame = frame, *this; }
  CtrpTrackDescription& End(uint32_t frame) { return endFrame = frame, *this; }
  CtrpTrackDescription& Params(std::vector<float> values) { return params = std::move(values), *this; }
  CtrpTrackDescription& Stored(uint32_t count) { return storedCount = count, *this; }
  CtrpTrackDescription& State(uint32_t size) { return stateSize = size, *this; }
};

// A track of the evaluator, to be completed by the setters: CtrpTrack(0).End(30).Params({2, 0, 20}).
inline CtrpTrackDescription CtrpTrack(uint32_t evaluatorId) {
  CtrpTrackDescription t;
  t.evaluatorId = evaluatorId;
  return t;
}

struct CtrpEmitterDescription {
  uint32_t renderType = 0;
  uint32_t wordB = 0;
  std::string name;  // at most 16 bytes
  uint16_t capacity = 0;
  float trailSpacing = 0.0f;
  uint16_t trailSteps = 0;
  uint16_t cornerSelector = 0;
  uint32_t wordF = 0, wordG = 0;
  uint32_t translationOnly = 0;
  std::vector<CtrpTrackDescription> tracks;
  std::optional<uint16_t> trackCount;  // written instead of the number of tracks
  std::string tag = game::ctrp_format::kEmitterTag;
};

struct CtrpBlockDescription {
  uint32_t magic = game::ctrp_format::kMagic;
  uint32_t version = game::ctrp_format::kVersionHighest;
  std::optional<uint32_t> arenaSize;  // default: CtrpArenaBytes less the size block's correction
  std::array<uint32_t, game::ctrp_format::kRecordKinds> recordSizes = {288, 336, 48, 48, 144, 104, 288, 16};
  std::optional<std::array<uint32_t, game::ctrp_format::kRecordKinds>> recordCounts;  // default: counted
  std::vector<CtrpEmitterDescription> emitters;
  std::optional<uint16_t> emitterCount;  // written instead of the number of emitters
  std::vector<std::string> names;        // resource names, at most 16 bytes each
  std::optional<uint32_t> nameCount;     // written instead of the number of names
  std::string nameTableTag = game::ctrp_format::kNameTableTag;
};

// The arena bytes the loader takes for the block with the program's record sizes.
uint32_t CtrpArenaBytes(const CtrpBlockDescription& description);
// The record counts of the block by kind: root, emitters, tracks, none, elements, elements, the
// name table, names.
std::array<uint32_t, game::ctrp_format::kRecordKinds> CtrpRecordCounts(const CtrpBlockDescription& description);
std::vector<uint8_t> BuildCtrpBlock(const CtrpBlockDescription& description);

}  // namespace sample_data
