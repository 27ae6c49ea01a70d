// Writes 2-D layout files and layout-data packs. A layout file (little-endian) is a 16-byte header
// (an 11-character signature and the decimal format version), the counts of type records, slot
// records, groups and string ids, the type records, the groups each with its slot records, and the
// string ids; from version 2 type records carry a 64-byte name and slot records a 52-byte
// extension. A layout-data pack holds a bundle of named images (key 7001) and a bundle of named
// "AG2D" blocks (key 7002).
//
//   LayoutDescription d;
//   d.types = {{.id = 1, .kind = 2}};
//   d.groups = {{{.typeIndex = 0, .name = "backdrop"}}};
//   std::vector<uint8_t> file = BuildLayoutFile(d);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sample_data {

inline constexpr char kLayoutSignature[] = "QRLLAYOUT2D";

struct LayoutTypeDescription {
  uint32_t id = 0, kind = 0, groupIndex = 0;
  std::string name;  // version 2 on; at most 64 bytes are written
};

struct LayoutSlotDescription {
  int32_t code = 0;
  float x = 0.0f, y = 0.0f, scaleX = 1.0f, scaleY = 1.0f, width = 0.0f, height = 0.0f;
  uint32_t placementMode = 0;
  float rotation = 0.0f, z = 0.0f;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t readerParam = 0;
  float mirrorBits = 0.0f;
  int32_t typeIndex = 0, textMode = 0;
  uint32_t textIndex = 0;
  std::string name;  // at most 16 bytes are written
  // Version 2 on.
  std::string longName;  // at most 32 bytes are written
  std::array<uint32_t, 4> sourceRect{};
  int8_t mirror = 0, layer = 0;
  uint8_t reserved = 0, textLayout = 0;
};

struct LayoutDescription {
  int version = 2;
  std::vector<LayoutTypeDescription> types;
  std::vector<std::vector<LayoutSlotDescription>> groups;
  std::vector<uint32_t> stringIds;
  // When set, written in place of the counts the description gives (faults for tests).
  int64_t typeCount = -1, recordCount = -1, groupCount = -1, stringCount = -1;
  std::string signature = kLayoutSignature;
};

std::vector<uint8_t> BuildLayoutFile(const LayoutDescription& description);

// A type record; a slot record named `name` (short and long name) of that type at (x, y) with that
// size, its text laid out with layout 4.
LayoutTypeDescription LayoutType(uint32_t id, uint32_t kind, uint32_t group, std::string name);
LayoutSlotDescription LayoutSlot(int32_t typeIndex, const std::string& name, float x, float y, float width,
                                 float height);

struct NamedBlock {
  std::string name;  // at most 16 bytes are written
  std::vector<uint8_t> data;
};

// A little-endian bundle of named entries: {count, 0, 0, table offset}, 32-byte entries {name,
// 0, size, data offset, 0}, then the data.
std::vector<uint8_t> BuildNamedBundle(const std::vector<NamedBlock>& entries);

// A pack with the image bundle at `resourceKey` and the animation bundle at `animKey`.
std::vector<uint8_t> BuildLayoutDataPack(const std::vector<NamedBlock>& images, const std::vector<NamedBlock>& animations,
                                         uint32_t resourceKey = 7001, uint32_t animKey = 7002);

// A 24-bit BMP image of one colour (0xRRGGBB), for sample images.
std::vector<uint8_t> BuildSolidBmp(uint32_t width, uint32_t height, uint32_t rgb);
// A 32-bit BMP image with alpha: `argb` gives the pixel (x, y) as 0xAARRGGBB, y from the top.
std::vector<uint8_t> BuildArgbBmp(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& argb);

}  // namespace sample_data
