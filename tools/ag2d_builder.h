// Writes "AG2D" 2-D animation blocks in both stored variants from one description: the tagged
// (big-endian) variant with track records and keys, and the untagged (little-endian) variant whose
// tracks are channels. The untagged variant takes its channels from the same keys (position,
// scale, colour, rotation, extra values, rectangle, float pair, mode words and, for keys with
// corner colours, the corner channels) plus any channels the track lists itself.
//
//   Ag2dDescription d;
//   d.frameCount = 60;
//   d.names = {"title"};
//   d.entries = {{.nameIndex = 0, .trackIndex = 0}};
//   d.tracks = {{.flags = 0x1, .evaluatorKind = 3, .keys = {{.frame = 0}, {.frame = 60, .x = 10}}}};
//   std::vector<uint8_t> tagged = BuildAg2dTagged(d), untagged = BuildAg2dUntagged(d);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sample_data {

struct Ag2dKeyDescription {
  int32_t frame = 0;
  float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
  // Corner 0 is the colour of a plain key; a quad key stores all four.
  std::array<std::array<uint8_t, 4>, 4> colours{{{255, 255, 255, 255}, {255, 255, 255, 255},
                                                  {255, 255, 255, 255}, {255, 255, 255, 255}}};
  std::array<int8_t, 2> signedValues{};
  std::array<uint8_t, 4> extraBytes{};
  float extraFloat = 0.0f;
  std::array<float, 4> rect{};
  std::array<float, 2> pair{0.5f, 0.5f};
  std::array<float, 2> anchor{}, outgoing{}, incoming{};
  uint32_t keyFlags = 0, keyWord = 0;
};

struct Ag2dChannelDescription {
  int32_t kind = 0;
  struct Key {
    int32_t frame;
    std::array<uint8_t, 8> value;  // as the console reads them (big-endian words)
  };
  std::vector<Key> keys;
};

struct Ag2dTrackDescription {
  uint32_t flags = 0;
  int16_t evaluatorKind = 0;  // 1 or less static, 2 tween (keys 0 and 1), 3 or more keyed (packed keys)
  int16_t parent = -1;
  uint8_t keyKind = 0;  // layout version 1: 0 plain keys, 1 quad keys
  std::vector<Ag2dKeyDescription> keys;
  // Untagged variant: channels beside those made from the keys.
  std::vector<Ag2dChannelDescription> channels;
  // Untagged variant: make no channels from the keys.
  bool channelsOnly = false;
};

struct Ag2dEntryDescription {
  int32_t value0 = 0, value1 = 0, nameIndex = 0, trackIndex = 0;
};

struct Ag2dDescription {
  uint16_t version = 1;  // tagged track layout version
  int32_t frameCount = 0;
  std::vector<std::string> names;
  std::vector<Ag2dEntryDescription> entries;
  std::vector<Ag2dTrackDescription> tracks;
};

std::vector<uint8_t> BuildAg2dTagged(const Ag2dDescription& description);
std::vector<uint8_t> BuildAg2dUntagged(const Ag2dDescription& description);

// The value bytes of an untagged channel key: two floats, or two words.
std::array<uint8_t, 8> Ag2dFloatPair(float a, float b);
std::array<uint8_t, 8> Ag2dWordPair(uint32_t a, uint32_t b);

}  // namespace sample_data
