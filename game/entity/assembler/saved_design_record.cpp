#include "game/entity/assembler/saved_design_record.h"

#include <cstddef>

#include "game/save/progress_model.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

inline constexpr u32 kChecksumFirstGap = offsetof(SavedDesignRecord, checksumCopy);
inline constexpr u32 kChecksumAfterGap = offsetof(SavedDesignRecord, presetVariant);
inline constexpr u32 kSummedDesignBytes = offsetof(DesignRecord, checksumCopy);

SavedDesignRecord* SavedAt(u32 record) { return guest::View<SavedDesignRecord>(record); }

u32 SavedDesign(u32 record) { return record + offsetof(SavedDesignRecord, design); }

u32 SavedExtraPart(u32 record) { return record + offsetof(SavedDesignRecord, extraPart); }

// A plain loop the compiler vectorises: the checksum runs for every record of a save image.
u32 SumSavedBytes(const u8* bytes, u32 count) {
  u32 sum = 0;
  for (u32 i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

void WriteSavedHeader(u32 record) {
  SavedDesignRecord* r = SavedAt(record);
  r->header[2] = kSavedRecordHeader2;
  r->header[0] = kSavedRecordFormat;
  r->header[1] = kSavedRecordHeader1;
  r->checksumCopy = 0;
}

}  // namespace

void InitSavedDesignRecord(u32 saved) {
  WriteSavedHeader(saved);
  SavedAt(saved)->presetVariant = kSavedRecordPlainVariant;
  InitColourSchemeRecord(SavedExtraPart(saved));
  InitDesignRecord(SavedDesign(saved));
  SavedAt(saved)->checksum = 0;
}

void InitSavedDesignRecordDefaults(u32 saved, u32 presetId, u32 presetVariant) {
  WriteSavedHeader(saved);
  InitColourSchemeRecord(SavedExtraPart(saved));
  InitDesignRecord(SavedDesign(saved));
  SavedAt(saved)->presetVariant = presetVariant;
  SavedAt(saved)->checksum = 0;
  InitColourSchemeRecord(SavedExtraPart(saved));
  InitDesignRecordDefaultParts(SavedDesign(saved), presetId, presetVariant);
}

void InitSavedAssemblyRecord(u32 record, u32 seed) {
  WriteSavedHeader(record);
  SavedAt(record)->presetVariant = kSavedRecordPlainVariant;
  InitColourSchemeRecord(SavedExtraPart(record));
  InitDesignRecord(SavedDesign(record));
  SavedAt(record)->presetVariant = seed;
  SavedAt(record)->checksum = 0;
  InitColourSchemeRecord(SavedExtraPart(record));
  InitDesignRecordDefaults(SavedDesign(record), seed);
}

u32 SumConfigurationBytes(u32 design) {
  return SumSavedBytes(static_cast<const u8*>(guest::HostAddress(design)), kSummedDesignBytes);
}

u32 ComputeSavedRecordChecksum(u32 record, u32 store) {
  const u8* bytes = static_cast<const u8*>(guest::HostAddress(record));
  u32 sum = SumSavedBytes(bytes, kChecksumFirstGap);
  sum += SumSavedBytes(bytes + kChecksumAfterGap, offsetof(SavedDesignRecord, design) - kChecksumAfterGap);
  sum += SumConfigurationBytes(SavedDesign(record));
  if (store != 0) {
    SavedDesignRecord* r = SavedAt(record);
    r->checksum = sum;
    r->checksumCopy = sum;
    r->design.checksumCopy = sum;
  }
  return sum;
}

u32 ValidateSavedRecord(u32 record) {
  const SavedDesignRecord* r = SavedAt(record);
  if (r->header[0] != kSavedRecordFormat || r->header[1] != kSavedRecordHeader1 ||
      r->header[2] != kSavedRecordHeader2) {
    zix::EntityLog().warn("saved design record {:08X}: header {}, {}, {} is not 33, 1, 2: refused", record,
                          r->header[0].get(), r->header[1].get(), r->header[2].get());
    return 0;
  }
  const u32 sum = ComputeSavedRecordChecksum(record, 0);
  if (sum != r->checksum) {
    zix::EntityLog().warn("saved design record {:08X}: checksum {} does not match its bytes ({}): refused", record,
                          r->checksum.get(), sum);
    return 0;
  }
  return 1;
}

void StampConfiguration(u32 design, u32 stampKey) {
  DesignProfile& profile = guest::View<DesignRecord>(design)->profile;
  profile.stampKey = static_cast<u16>(stampKey);
  const u16 plus1000 = static_cast<u16>(stampKey + 1000);
  profile.stampKeyPlus1000[0] = plus1000;
  profile.stampKeyPlus1000[1] = plus1000;
}

u32 BuildEntrySetFromSaved(u32 set, u32 record, u32 k) {
  if (k > 1) {
    zix::EntityLog().warn("BuildEntrySetFromSaved: entry {} is neither 0 nor 1: refused", k);
    return 0;
  }
  CopySavedSubRecords(set, SavedDesign(record) + offsetof(DesignRecord, parts));
  CopyRecord100(set + kDesignPartCount * kPartRecordSize, SavedExtraPart(record) + k * kPartRecordSize);
  return 1;
}

void BuildEntrySet(u32 set, u32 tenRecords, u32 entry) {
  CopySavedSubRecords(set, tenRecords);
  CopyRecord100(set + kDesignPartCount * kPartRecordSize, entry);
}

}  // namespace game
