// Writes font packs: for font i a nested pack of its glyph images at key 10·i (one image a key, 0,
// 1, 2, ...) and its font file at key 10·i + 1; a font may carry replacement entries for game
// language 6 (keys + 100) and 7 (keys + 200). The sample data and the tests write their font packs
// with it.
//
//   FontPackFont font;
//   font.images = {dds};
//   font.file = FontFile(SampleFontPages());
//   std::vector<uint8_t> pack = FontPack({font});
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sample_data {

using FontPackBytes = std::vector<uint8_t>;

struct FontPackVariant {
  std::vector<FontPackBytes> images;
  std::optional<FontPackBytes> file;  // absent: no key 10·i + 1 (+ offset)
};

struct FontPackFont {
  std::vector<FontPackBytes> images;  // empty: no key 10·i
  std::optional<FontPackBytes> file;
  // A single raw image instead of a nested pack at key 10·i.
  bool rawImage = false;
  std::optional<FontPackVariant> languageSix;
  std::optional<FontPackVariant> languageSeven;
};

// The nested image pack of one font.
FontPackBytes FontImagePack(const std::vector<FontPackBytes>& images);
FontPackBytes FontPack(const std::vector<FontPackFont>& fonts);

}  // namespace sample_data
