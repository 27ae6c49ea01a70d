// A design: a whole fighter as the player puts it together. A profile block with three name
// texts, a settings block, the part record of each of the ten part kinds, a flag byte, a third
// block and a copy of the saved record's checksum. Designs are stored in saves (inside the saved
// design record), and the design work area keeps its working design in this form.
#pragma once

#include "game/entity/assembler/colour_scheme_record.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kDesignRecordSize = 1624;
inline constexpr u32 kDesignPartCount = 10;
inline constexpr u32 kDesignProfileSize = 420;
inline constexpr u32 kDesignSettingsSize = 132;
inline constexpr u32 kDesignThirdBlockSize = 67;
// The id whose records give a default design its profile and settings blocks.
inline constexpr u32 kDefaultDesignRecordId = 201;
// Asked of the string table before the default names are taken: its bank holds the texts.
inline constexpr u32 kDefaultDesignNamesCheckText = 24999;
inline constexpr u32 kDefaultDesignNameText = 13698;
inline constexpr u16 kDefaultDesignProfileValue = 4096;

struct DesignProfile {
  /*0x000*/ u8 pad_000[24];
  /*0x018*/ be<u16> value24;  // 4,096 in a default design
  /*0x01A*/ be<u16> value26;  // 4,096 in a default design
  /*0x01C*/ be<u16> stampKey;
  /*0x01E*/ char firstName[67];
  /*0x061*/ u8 pad_061;
  /*0x062*/ char secondName[193];
  /*0x123*/ u8 pad_123;
  /*0x124*/ char thirdName[97];
  /*0x185*/ u8 pad_185[3];
  /*0x188*/ u8 defaultFlag;  // 1 in a default design
  /*0x189*/ u8 pad_189[5];
  /*0x18E*/ be<u16> stampKeyPlus1000[2];
  /*0x192*/ u8 pad_192[18];
};
GUEST_OFFSET(DesignProfile, value24, 24);
GUEST_OFFSET(DesignProfile, value26, 26);
GUEST_OFFSET(DesignProfile, stampKey, 28);
GUEST_OFFSET(DesignProfile, firstName, 30);
GUEST_OFFSET(DesignProfile, secondName, 98);
GUEST_OFFSET(DesignProfile, thirdName, 292);
GUEST_OFFSET(DesignProfile, defaultFlag, 392);
GUEST_OFFSET(DesignProfile, stampKeyPlus1000, 398);
GUEST_SIZE(DesignProfile, kDesignProfileSize);

struct DesignRecord {
  /*0x000*/ DesignProfile profile;
  /*0x1A4*/ u8 settings[kDesignSettingsSize];
  /*0x228*/ ColourSchemeRecord parts[kDesignPartCount];  // part i is of kind i + 1
  /*0x610*/ u8 partsFlag;                                // 1 in a default design
  /*0x611*/ u8 thirdBlock[kDesignThirdBlockSize];
  /*0x654*/ be<u32> checksumCopy;  // of the saved record that holds the design; not summed
};
GUEST_OFFSET(DesignRecord, settings, 420);
GUEST_OFFSET(DesignRecord, parts, 552);
GUEST_OFFSET(DesignRecord, partsFlag, 1552);
GUEST_OFFSET(DesignRecord, thirdBlock, 1553);
GUEST_OFFSET(DesignRecord, checksumCopy, 1620);
GUEST_SIZE(DesignRecord, kDesignRecordSize);

// Empty: all zero, the ten part records empty.
void InitDesignRecord(u32 design);
u32 InitDesignRecordAndReturn(u32 design);
// An empty part record of `kind`; with the part table loaded, row 0's cell of that kind is
// selected with `selector`. The key stays 0xFFFF: the part is chosen later.
void ResetRecordForKind(u32 record, u32 kind, u32 selector);
// ResetRecordForKind of kinds 1..10 on ten consecutive records.
void ResetDesignRecordKinds(u32 records, u32 selector);
// A default design: the profile and settings blocks of record 201, the default names where they
// fit, and empty parts of kinds 1..10.
void InitDesignRecordDefaults(u32 design, u32 selector);
// The same with the default parts of preset `presetId` (BuildDefaultEntries).
void InitDesignRecordDefaultParts(u32 design, u32 presetId, u32 presetVariant);

}  // namespace game
