#include "tools/layout_builder.h"

#include <bit>
#include <functional>
#include <utility>

#include "tools/pack_builder.h"

namespace sample_data {

namespace {

void AppendLittle32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void AppendLittleF32(std::vector<uint8_t>& out, float v) { AppendLittle32(out, std::bit_cast<uint32_t>(v)); }
void AppendPaddedText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

std::vector<uint8_t> BuildLayoutFile(const LayoutDescription& d) {
  std::vector<uint8_t> out;
  std::string header = d.signature.substr(0, 11);
  header.resize(11, '\0');
  header += std::to_string(d.version);
  AppendPaddedText(out, header, 16);
  size_t records = 0;
  for (const auto& g : d.groups) records += g.size();
  auto count = [](int64_t given, size_t actual) { return static_cast<uint32_t>(given >= 0 ? given : static_cast<int64_t>(actual)); };
  AppendLittle32(out, count(d.typeCount, d.types.size()));
  AppendLittle32(out, count(d.recordCount, records));
  AppendLittle32(out, count(d.groupCount, d.groups.size()));
  AppendLittle32(out, count(d.stringCount, d.stringIds.size()));
  const bool v2 = d.version >= 2;
  for (const LayoutTypeDescription& t : d.types) {
    AppendLittle32(out, t.id);
    AppendLittle32(out, t.kind);
    AppendLittle32(out, t.groupIndex);
    if (v2) AppendPaddedText(out, t.name, 64);
  }
  for (const auto& g : d.groups) {
    AppendLittle32(out, static_cast<uint32_t>(g.size()));
    for (const LayoutSlotDescription& s : g) {
      AppendLittle32(out, static_cast<uint32_t>(s.code));
      for (float f : {s.x, s.y, s.scaleX, s.scaleY, s.width, s.height}) AppendLittleF32(out, f);
      AppendLittle32(out, s.placementMode);
      AppendLittleF32(out, s.rotation);
      AppendLittleF32(out, s.z);
      for (float c : s.colour) AppendLittleF32(out, c);
      AppendLittle32(out, static_cast<uint32_t>(s.readerParam));
      AppendLittleF32(out, s.mirrorBits);
      AppendLittle32(out, static_cast<uint32_t>(s.typeIndex));
      AppendLittle32(out, static_cast<uint32_t>(s.textMode));
      AppendLittle32(out, s.textIndex);
      AppendPaddedText(out, s.name, 16);
      if (v2) {
        AppendPaddedText(out, s.longName, 32);
        for (uint32_t r : s.sourceRect) AppendLittle32(out, r);
        out.push_back(static_cast<uint8_t>(s.mirror));
        out.push_back(static_cast<uint8_t>(s.layer));
        out.push_back(s.reserved);
        out.push_back(s.textLayout);
      }
    }
  }
  for (uint32_t id : d.stringIds) AppendLittle32(out, id);
  return out;
}

std::vector<uint8_t> BuildNamedBundle(const std::vector<NamedBlock>& entries) {
  std::vector<uint8_t> out;
  const uint32_t tableAt = 16;
  AppendLittle32(out, static_cast<uint32_t>(entries.size()));
  AppendLittle32(out, 0);
  AppendLittle32(out, 0);
  AppendLittle32(out, tableAt);
  size_t dataAt = tableAt + 32 * entries.size();
  for (const NamedBlock& e : entries) {
    AppendPaddedText(out, e.name, 16);
    AppendLittle32(out, 0);
    AppendLittle32(out, static_cast<uint32_t>(e.data.size()));
    AppendLittle32(out, e.data.empty() ? 0 : static_cast<uint32_t>(dataAt));
    AppendLittle32(out, 0);
    // Blocks start on 16-byte boundaries, as "AG2D" blocks are read in words.
    dataAt += (e.data.size() + 15) & ~size_t{15};
  }
  for (const NamedBlock& e : entries) {
    out.insert(out.end(), e.data.begin(), e.data.end());
    out.resize((out.size() + 15) & ~size_t{15}, 0);
  }
  return out;
}

std::vector<uint8_t> BuildLayoutDataPack(const std::vector<NamedBlock>& images, const std::vector<NamedBlock>& animations,
                                         uint32_t resourceKey, uint32_t animKey) {
  PackBuilder pack;
  pack.Add(resourceKey, BuildNamedBundle(images));
  pack.Add(animKey, BuildNamedBundle(animations));
  return pack.Build();
}

namespace {

// A BMP file of `bits` (24 or 32) per pixel, rows bottom-up; `argb` gives pixel (x, y), y from the
// top.
std::vector<uint8_t> BuildBmp(uint32_t width, uint32_t height, uint32_t bits,
                              const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
  const uint32_t bytes = bits / 8;
  const uint32_t row = (width * bytes + 3) & ~3u;
  const uint32_t pixels = row * height;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  AppendLittle32(out, 54 + pixels);
  AppendLittle32(out, 0);
  AppendLittle32(out, 54);
  AppendLittle32(out, 40);
  AppendLittle32(out, width);
  AppendLittle32(out, height);
  out.push_back(1);
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(bits));
  out.push_back(0);
  AppendLittle32(out, 0);
  AppendLittle32(out, pixels);
  AppendLittle32(out, 2835);
  AppendLittle32(out, 2835);
  AppendLittle32(out, 0);
  AppendLittle32(out, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pixel = argb(x, height - 1 - y);
      out.push_back(static_cast<uint8_t>(pixel));
      out.push_back(static_cast<uint8_t>(pixel >> 8));
      out.push_back(static_cast<uint8_t>(pixel >> 16));
      if (bytes == 4) out.push_back(static_cast<uint8_t>(pixel >> 24));
    }
    for (uint32_t p = width * bytes; p < row; ++p) out.push_back(0);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> BuildSolidBmp(uint32_t width, uint32_t height, uint32_t rgb) {
  return BuildBmp(width, height, 24, [rgb](uint32_t, uint32_t) { return rgb; });
}

std::vector<uint8_t> BuildArgbBmp(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
  return BuildBmp(width, height, 32, argb);
}

LayoutTypeDescription LayoutType(uint32_t id, uint32_t kind, uint32_t group, std::string name) {
  LayoutTypeDescription t;
  t.id = id;
  t.kind = kind;
  t.groupIndex = group;
  t.name = std::move(name);
  return t;
}

LayoutSlotDescription LayoutSlot(int32_t typeIndex, const std::string& name, float x, float y, float width,
                                 float height) {
  LayoutSlotDescription s;
  s.typeIndex = typeIndex;
  s.name = name;
  s.longName = name;
  s.x = x;
  s.y = y;
  s.width = width;
  s.height = height;
  s.textLayout = 4;
  return s;
}

}  // namespace sample_data
