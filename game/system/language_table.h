// The table of the game's nine languages: which may be selected and which one is current. The
// single table is built at start-up and published in LanguageTablePtr, whose first word other
// subsystems read as the current language.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kLanguageCount = 9;

struct LanguageTable {
  /*0x00*/ be<u32> currentLanguage;
  /*0x04*/ be<u32> available[kLanguageCount];  // 1 when the language may be selected
};
GUEST_OFFSET(LanguageTable, available, 0x04);
GUEST_SIZE(LanguageTable, 0x28);

// The published table, 0 until InitLanguageTable.
extern guest::Global<be<u32>> LanguageTablePtr;

// Makes the `count` languages of the u32 list at `list` available, the current language 0, and
// publishes `table`. Counts above nine are cut to nine and languages outside 0..8 are ignored
// (both logged): the table has nine entries.
void InitLanguageTable(u32 table, u32 list, u32 count);

// The game language, 0..8: the language of the game's data (fonts, texts). A program-wide object
// whose first word is the index; 0 until start-up sets it from the console language.
extern guest::Global<be<u32>> GameLanguageSetting;
u32 GetGameLanguage();
// Languages outside 0..8 are refused (logged) and the setting stays.
void SetGameLanguage(u32 language);

// Makes `language` current and returns 1 when it is available; otherwise returns 0 and the current
// language stays.
u32 SelectLanguage(u32 table, u32 language);

}  // namespace game
