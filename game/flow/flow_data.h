// The game flow's own constant data: names of the layout set's packs and layouts, the language
// folders of localized names and their formats, and the notice's rows and texts.
#pragma once

#include "game/flow/layout_slot_owner.h"
#include "game/flow/request_record.h"
#include "game/system/language_table.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Name buffers of the layout set: 11 characters and the terminator.
inline constexpr u32 kFlowLayoutNameSize = 12;

// The base name of the set's own pack (slot 0: layout 7000, data 7001 and 7002).
extern guest::Constant<char[kFlowLayoutNameSize]> FlowLayoutPackName;
// Per slot: the base name of the slot's layout data pack and the name of its layout pack; empty for
// the slots the set does not build.
extern guest::Constant<char[kLayoutSlotCount][kFlowLayoutNameSize]> FlowLayoutDataNames;
extern guest::Constant<char[kLayoutSlotCount][kFlowLayoutNameSize]> FlowLayoutLayoutNames;

// The folder of each game language's localized packs (languages 0 and 1 share one, 3 and 8 one).
inline constexpr u32 kFlowLanguageSuffixSize = 5;
extern guest::Constant<char[kLanguageCount][kFlowLanguageSuffixSize]> FlowLanguageSuffixes;
// Localized name: the language's folder, then the base name; plain name: the base name in the
// shared folder.
extern guest::Constant<char[6]> FlowLocalizedNameFormat;
extern guest::Constant<char[8]> FlowPlainNameFormat;

// Per row: the slot records of layout slot 3 of the opening, closing and held elements (-1: none).
extern guest::Constant<be<s32>[kRequestRowCount][3]> RequestRowTable;
extern guest::Constant<RequestTextRecord[kRequestTextRecordCount]> RequestTextRecords;

}  // namespace game
