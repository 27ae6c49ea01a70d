// Unlock state of grid items (row 0, columns 1..10 of the grid table, identified by column and
// key) and catalogue records (116-byte records of groups 1 and 2, identified by group and key).
// Each is either content-backed, when its state is that of a content entry, or ordinary, when its
// state is a saved flags byte of save block B: bit 0 unlocked, bit 1 notice shown, bit 2
// requirements trivial. Six requirements (a countdown code and five progress levels) must be met
// before the periodic update unlocks it.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Saved flag bits.
inline constexpr u32 kUnlockedFlag = 1;
inline constexpr u32 kNoticeShownFlag = 2;
inline constexpr u32 kRequirementsTrivialFlag = 4;
// Requirement 0 is the countdown code, 1..5 the progress levels.
inline constexpr u32 kRequirementCount = 6;

u32 GridItemContentId(u32 column, u32 key);
u32 CatalogueRecordContentId(u32 group, u32 key);

// 1 when the content service holds a kind-5 entry of the content id, or when the record marks
// itself as additional content (grid: +48 = 1; catalogue: +113 non-zero, the record of the key
// with first selector 0); else 0.
u32 IsGridItemContentBacked(u32 column, u32 key);
u32 IsCatalogueRecordContentBacked(u32 group, u32 key);
// 1 when content-backed and the content service holds its kind-5 entry ready.
u32 IsGridItemContentReady(u32 column, u32 key);
u32 IsCatalogueRecordContentReady(u32 group, u32 key);

// Requirement `requirement` (0..5) of the item's record: code 0, or a level below 2; 0 for another
// requirement or without a record.
u32 IsGridRequirementTrivial(u32 requirement, u32 column, u32 key);
u32 IsCatalogueRequirementTrivial(u32 requirement, u32 key);
// Requirement 0 is met for code 0 or when the countdown of the level the code names has run out;
// requirement k (1..5) when progress value k - 1 reaches level k. Without a record none is met.
u32 AreGridRequirementsMet(u32 column, u32 key);
u32 AreCatalogueRequirementsMet(u32 key);
u32 IsGridFirstRequirementMet(u32 column, u32 key);
u32 IsCatalogueFirstRequirementMet(u32 key);
// 1 when the record exists and its six requirements are all trivial.
u32 AreGridRequirementsTrivial(u32 column, u32 key);
u32 AreCatalogueRequirementsTrivial(u32 key);
// 0 when content-backed and not ready; else whether the first requirement is met.
u32 IsGridItemEligible(u32 column, u32 key);
u32 IsCatalogueRecordEligible(u32 group, u32 key);

// The saved flags byte's place: column - 1 (always stored for columns 1..10) and the item's index
// in its cell (a key the cell does not hold takes index 0), below 200. 0 for other columns.
u32 GetGridItemSavePosition(u32 outColumn, u32 outIndex, u32 column, u32 key);
// Group 1 or 2 gives group index 0 or 1 (-1 otherwise, always stored) and the key's position in
// its group's listing, below 100 (the save block holds 100 bytes a group). 0 when there is none.
u32 GetCatalogueSavePosition(u32 outGroup, u32 outPosition, u32 group, u32 key);

// Content-backed: content-ready, the mask unused. Otherwise whether the saved byte has a bit of
// the mask; 0 without a save position.
u32 HasGridItemFlags(u32 column, u32 key, u32 mask);
u32 HasCatalogueRecordFlags(u32 group, u32 key, u32 mask);
// Ordinary ones with a save position: ORs the bits into the saved byte and marks the save needed.
// Content-backed ones are never written.
void SetGridItemFlags(u32 column, u32 key, u32 bits);
void SetCatalogueRecordFlags(u32 group, u32 key, u32 bits);

}  // namespace game
