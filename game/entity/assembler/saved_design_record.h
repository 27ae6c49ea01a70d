// The saved design record: a design as save data keeps it (seven in save block A, one per save
// slot, and one in each slot file). A header, the extra (eleventh) part's record, the design, and a
// byte-sum checksum stored three times: at 1744 (the word validation compares), at 12 and at the
// design's 1620 (byte 1740). The checksum covers bytes 0-11 and 16-1739, everything but its own
// three words, so storing it never changes it.
#pragma once

#include "game/entity/assembler/colour_scheme_record.h"
#include "game/entity/assembler/design_record.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSavedDesignRecordSize = 1748;
inline constexpr u32 kSavedRecordFormat = 33;
inline constexpr u32 kSavedRecordHeader1 = 1;
inline constexpr u32 kSavedRecordHeader2 = 2;
// The preset variant of a record not made from a preset.
inline constexpr u32 kSavedRecordPlainVariant = 2;
// A design's entry-record set: its ten part records, then one more for part slot 10.
inline constexpr u32 kEntrySetRecordCount = 11;
inline constexpr u32 kEntrySetSize = kEntrySetRecordCount * kPartRecordSize;

struct SavedDesignRecord {
  /*0x000*/ be<u32> header[3];  // 33, 1, 2
  /*0x00C*/ be<u32> checksumCopy;
  /*0x010*/ be<u32> presetVariant;  // of the defaults the record was made from; 2: none
  /*0x014*/ ColourSchemeRecord extraPart;
  /*0x078*/ DesignRecord design;
  /*0x6D0*/ be<u32> checksum;
};
GUEST_OFFSET(SavedDesignRecord, checksumCopy, 12);
GUEST_OFFSET(SavedDesignRecord, presetVariant, 16);
GUEST_OFFSET(SavedDesignRecord, extraPart, 20);
GUEST_OFFSET(SavedDesignRecord, design, 120);
GUEST_OFFSET(SavedDesignRecord, design.checksumCopy, 1740);
GUEST_OFFSET(SavedDesignRecord, checksum, 1744);
GUEST_SIZE(SavedDesignRecord, kSavedDesignRecordSize);

// Header 33, 1, 2, checksums 0, preset variant 2, the extra part and the design empty.
void InitSavedDesignRecord(u32 saved);
// A record holding preset `presetId`'s default design (InitDesignRecordDefaultParts), unsealed.
void InitSavedDesignRecordDefaults(u32 saved, u32 presetId, u32 presetVariant);
// A record holding a default design selected with `seed` (InitDesignRecordDefaults), the seed as
// its preset variant, unsealed: it fails validation until ComputeSavedRecordChecksum stores.
void InitSavedAssemblyRecord(u32 record, u32 seed);

// The unsigned byte sum of the design's first 1,620 bytes.
u32 SumConfigurationBytes(u32 design);
// The record's checksum; when `store` is non-zero it is written at 1744, 12 and 1740.
u32 ComputeSavedRecordChecksum(u32 record, u32 store);
// 1 when the header reads 33, 1, 2 and the checksum equals the word at 1744; else 0 (logged).
u32 ValidateSavedRecord(u32 record);
// The design's stamp key (u16 at 28) and the key + 1000 (u16 at 398 and 400).
void StampConfiguration(u32 design, u32 stampKey);

// An entry-record set from a saved record: the design's ten part records, then the part record at
// 20 + 100 k (k 0: the extra part; k 1: the design's first 100 bytes). 1; 0 for another k
// (logged, nothing written).
u32 BuildEntrySetFromSaved(u32 set, u32 record, u32 k);
// An entry-record set from ten part records and one more.
void BuildEntrySet(u32 set, u32 tenRecords, u32 entry);

}  // namespace game
