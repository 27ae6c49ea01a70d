#include "tools/font_pack_builder.h"

#include "tools/pack_builder.h"

namespace sample_data {
namespace {

constexpr uint32_t kKeyStep = 10;
constexpr uint32_t kLanguageSixOffset = 100;
constexpr uint32_t kLanguageSevenOffset = 200;

void AddFontEntries(PackBuilder& pack, uint32_t imageKey, const std::vector<FontPackBytes>& images, bool rawImage,
                    const std::optional<FontPackBytes>& file) {
  if (rawImage && !images.empty()) {
    pack.Add(imageKey, images.front());
  } else if (!images.empty()) {
    pack.Add(imageKey, FontImagePack(images));
  }
  if (file) pack.Add(imageKey + 1, *file);
}

}  // namespace

FontPackBytes FontImagePack(const std::vector<FontPackBytes>& images) {
  PackBuilder pack;
  for (size_t k = 0; k < images.size(); ++k) pack.Add(static_cast<uint32_t>(k), images[k]);
  return pack.Build();
}

FontPackBytes FontPack(const std::vector<FontPackFont>& fonts) {
  PackBuilder pack;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const FontPackFont& font = fonts[i];
    const uint32_t key = kKeyStep * static_cast<uint32_t>(i);
    AddFontEntries(pack, key, font.images, font.rawImage, font.file);
    if (font.languageSix) {
      AddFontEntries(pack, key + kLanguageSixOffset, font.languageSix->images, false, font.languageSix->file);
    }
    if (font.languageSeven) {
      AddFontEntries(pack, key + kLanguageSevenOffset, font.languageSeven->images, false, font.languageSeven->file);
    }
  }
  return pack.Build();
}

}  // namespace sample_data
