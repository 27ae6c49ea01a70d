#include "tools/system_data_images.h"

#include <string_view>

#include "game/system/string_document_names.h"

namespace sample_data {

namespace {

void AppendWord16(DataBytes& out, uint16_t v, bool big) {
  if (big) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  } else {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
}
void AppendWord32(DataBytes& out, uint32_t v, bool big) {
  if (big) {
    AppendWord16(out, static_cast<uint16_t>(v >> 16), true);
    AppendWord16(out, static_cast<uint16_t>(v), true);
  } else {
    AppendWord16(out, static_cast<uint16_t>(v), false);
    AppendWord16(out, static_cast<uint16_t>(v >> 16), false);
  }
}
void Patch32LE(DataBytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append(DataBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

DataBytes StringArchiveEntry(const std::vector<StringSpec>& strings, uint8_t kind) {
  DataBytes out = {kind, 0, 0, 0};
  AppendWord32(out, static_cast<uint32_t>(strings.size()), false);
  uint32_t text = 8 + 16 * static_cast<uint32_t>(strings.size());
  for (const StringSpec& s : strings) {
    AppendWord32(out, text, false);
    AppendWord32(out, static_cast<uint32_t>(s.text.size()), false);
    AppendWord32(out, static_cast<uint32_t>(s.id), false);
    AppendWord16(out, s.first, false);
    AppendWord16(out, s.second, false);
    text += static_cast<uint32_t>(s.text.size()) + 1;
  }
  for (const StringSpec& s : strings) {
    Append(out, s.text);
    out.push_back(0);
  }
  return out;
}

DataBytes StringArchiveDocument(const std::vector<StringSpec>& strings) {
  namespace names = game::string_document;
  size_t textBytes = 0;
  for (const StringSpec& s : strings) textBytes += s.text.size();
  std::string doc = "<?xml version=\"1.0\"?>\n<" + std::string(names::kRootElement) + " " + names::kCountAttribute +
                    "=\"" + std::to_string(strings.size()) + "\" " + names::kTextSizeAttribute + "=\"" +
                    std::to_string(textBytes) + "\">\n";
  const auto field = [](const char* name, const std::string& value) {
    return "<" + std::string(name) + ">" + value + "</" + name + ">";
  };
  for (const StringSpec& s : strings) {
    std::string text;
    for (char c : s.text) {
      switch (c) {
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '&': text += "&amp;"; break;
        default: text += c; break;
      }
    }
    doc += "  <" + std::string(names::kRecordElement) + ">" + field(names::kIdField, std::to_string(s.id)) +
           field(names::kFirstValueField, std::to_string(s.first)) +
           field(names::kSecondValueField, std::to_string(s.second)) +
           field(names::kLengthField, std::to_string(s.text.size())) + field(names::kTextField, text) + "</" +
           names::kRecordElement + ">\n";
  }
  doc += "</" + std::string(names::kRootElement) + ">\n";
  return DataBytes(doc.begin(), doc.end());
}

DataBytes FontFile(const std::vector<FontPageSpec>& pages, uint32_t version) {
  DataBytes out;
  AppendWord32(out, version, false);
  for (uint32_t w = 1; w <= 3; ++w) AppendWord32(out, 0x01010101u * w, false);  // not interpreted
  out.resize(80, 0);
  for (uint16_t h = 1; h <= 3; ++h) AppendWord16(out, static_cast<uint16_t>(0x0102 * h), false);
  out.resize(88, 0);
  AppendWord32(out, static_cast<uint32_t>(pages.size()), false);
  const size_t offsets = out.size();
  out.resize(offsets + 4 * pages.size(), 0);
  for (size_t k = 0; k < pages.size(); ++k) {
    const FontPageSpec& page = pages[k];
    while (out.size() % 4 != 0) out.push_back(0);
    const size_t at = out.size();
    Patch32LE(out, offsets + 4 * k, static_cast<uint32_t>(at));
    const uint32_t glyphs = static_cast<uint32_t>(page.glyphs.size());
    const uint32_t pairs = static_cast<uint32_t>(page.kerning.size());
    const uint32_t rects = kFontPageHeaderSize;
    const uint32_t codes = rects + 16 * glyphs;
    const uint32_t kerning = (codes + 2 * glyphs + 3) / 4 * 4;
    out.resize(at + kFontPageHeaderSize, 0);
    Patch32LE(out, at + 0, 0x00000700u + static_cast<uint32_t>(k));  // not interpreted
    out[at + 41] = static_cast<uint8_t>(page.textureWidth >> 8);
    out[at + 40] = static_cast<uint8_t>(page.textureWidth);
    out[at + 42] = static_cast<uint8_t>(page.textureHeight);
    out[at + 43] = static_cast<uint8_t>(page.textureHeight >> 8);
    Patch32LE(out, at + kFontPageCodesOffset, codes);
    Patch32LE(out, at + kFontPageKerningCountOffset, pairs);
    Patch32LE(out, at + kFontPageKerningOffset, kerning);
    Patch32LE(out, at + kFontPageGlyphCountOffset, glyphs);
    Patch32LE(out, at + kFontPageRectsOffset, rects);
    for (const FontGlyphSpec& g : page.glyphs) {
      AppendWord16(out, static_cast<uint16_t>(g.x), false);
      AppendWord16(out, static_cast<uint16_t>(g.y), false);
      AppendWord16(out, static_cast<uint16_t>(g.width), false);
      AppendWord16(out, static_cast<uint16_t>(g.height), false);
      AppendWord16(out, 0x0A0B, false);  // not interpreted
      AppendWord16(out, 0x0C0D, false);
      AppendWord32(out, 0, false);
    }
    for (const FontGlyphSpec& g : page.glyphs) AppendWord16(out, g.code, false);
    out.resize(at + kerning, 0);
    for (const FontKerningSpec& p : page.kerning) {
      AppendWord16(out, p.first, false);
      AppendWord16(out, p.second, false);
      AppendWord16(out, p.amount, false);
      AppendWord16(out, 0, false);
    }
  }
  return out;
}

std::vector<FontPageSpec> SampleFontPages() {
  FontPageSpec small;
  int16_t x = 0;
  const auto add = [&x](FontPageSpec& page, uint16_t code, int16_t width, int16_t height) {
    page.glyphs.push_back({code, x, static_cast<int16_t>(code % 7), width, height});
    x = static_cast<int16_t>(x + width);
  };
  add(small, ' ', 4, 12);
  for (uint16_t c = 'a'; c <= 'z'; ++c) add(small, c, static_cast<int16_t>(5 + c % 4), static_cast<int16_t>(12 + c % 3));
  for (uint16_t i = 0; i < 4; ++i) add(small, static_cast<uint16_t>(0xE007 + i), static_cast<int16_t>(20 + i), 20);
  for (uint16_t i = 0; i < 4; ++i) add(small, static_cast<uint16_t>(0xE013 + i), 1, 1);
  FontPageSpec capitals;
  x = 0;
  capitals.textureWidth = 128;
  capitals.textureHeight = 64;
  for (uint16_t c = 'A'; c <= 'Z'; ++c) add(capitals, c, static_cast<int16_t>(8 + c % 3), 16);
  capitals.kerning = {{'A', 'T', 2}, {'A', 'V', 3}, {'A', 'W', 1}, {'L', 'T', 4}, {'T', 'A', 2}};
  return {small, capitals};
}

DataBytes VibrationBank(const std::vector<VibrationPatternSpec>& patterns, bool consoleOrder) {
  DataBytes out;
  AppendWord32(out, 0x00010203u, consoleOrder);  // reserved
  AppendWord32(out, static_cast<uint32_t>(patterns.size()), consoleOrder);
  AppendWord32(out, 0, consoleOrder);
  out.push_back(consoleOrder ? 1 : 0);
  out.resize(16, 0);
  for (const VibrationPatternSpec& p : patterns) {
    AppendWord16(out, 0x0102, consoleOrder);
    AppendWord16(out, static_cast<uint16_t>(p.passes), consoleOrder);
    AppendWord16(out, 0x0304, consoleOrder);
    AppendWord16(out, static_cast<uint16_t>(p.declaredSteps.value_or(static_cast<int16_t>(p.steps.size()))),
                 consoleOrder);
    AppendWord32(out, 0, consoleOrder);
    AppendWord32(out, 0xDEADBEEFu, consoleOrder);  // the step data pointer, written at load
  }
  for (const VibrationPatternSpec& p : patterns) {
    for (const auto& step : p.steps) {
      out.push_back(step[0]);
      out.push_back(step[1]);
    }
  }
  return out;
}

std::vector<VibrationPatternSpec> SampleVibrationPatterns() {
  return {
      {1, {{1, 64}, {2, 128}, {1, 64}}, std::nullopt},           // a short knock
      {3, {{3, 255}, {0, 0}}, std::nullopt},                     // three pulses
      {1, {{1, 32}, {1, 32}, {2, 96}, {3, 160}, {3, 255}}, std::nullopt},  // a swell
  };
}

}  // namespace sample_data
