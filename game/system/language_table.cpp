#include "game/system/language_table.h"

#include <algorithm>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, LanguageTablePtr, 0x824EA5B8);
GUEST_GLOBAL(be<u32>, GameLanguageSetting, guest::kDataSegment);

u32 GetGameLanguage() { return *GameLanguageSetting; }

void SetGameLanguage(u32 language) {
  if (language >= kLanguageCount) {
    zix::SystemLog().warn("SetGameLanguage: language {} is not one of 0..{}; it stays {}", language,
                          kLanguageCount - 1, u32{*GameLanguageSetting});
    return;
  }
  *GameLanguageSetting = language;
}

void InitLanguageTable(u32 table, u32 list, u32 count) {
  LanguageTable& languages = *guest::View<LanguageTable>(table);
  languages.currentLanguage = 0;
  std::fill(std::begin(languages.available), std::end(languages.available), 0u);
  if (count > kLanguageCount) {
    zix::SystemLog().warn("InitLanguageTable: {} languages listed, only {} exist", count, kLanguageCount);
    count = kLanguageCount;
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 language = guest::Load32(list + 4 * i);
    if (language >= kLanguageCount) {
      zix::SystemLog().warn("InitLanguageTable: listed language {} is not one of 0..{}", language,
                            kLanguageCount - 1);
      continue;
    }
    languages.available[language] = 1;
  }
  *LanguageTablePtr = table;
}

u32 SelectLanguage(u32 table, u32 language) {
  LanguageTable& languages = *guest::View<LanguageTable>(table);
  if (language >= kLanguageCount || languages.available[language] != 1) return 0;
  languages.currentLanguage = language;
  return 1;
}

}  // namespace game
