#include "game/entity/assembler/extra_settings_record.h"

#include <cstring>

#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

ExtraSettingsRecord* ExtraSettingsAt(u32 record) { return guest::View<ExtraSettingsRecord>(record); }

void ResetIdPairEntry(IdPairEntry& entry, u16 id) {
  entry.id = id;
  entry.value = 0;
  entry.link = -1;
}

void ResetIdPairEntries(IdPair& pair) {
  ResetIdPairEntry(pair.entries[0], kIdPairFirstDefaultId);
  ResetIdPairEntry(pair.entries[1], kIdPairSecondDefaultId);
}

void WriteHeaderDefaults(ExtraSettingsRecord* r) {
  ResetIdPairEntries(r->header);
  r->word24 = 1;
  r->word32 = 0;
  r->word36 = 0;
}

}  // namespace

void IdPair::ResetIfListed(u32 pair, u32 id) {
  IdPair* p = guest::View<IdPair>(pair);
  const u16 wanted = static_cast<u16>(id);
  if (p->entries[0].id == wanted || p->entries[1].id == wanted) ResetIdPairEntries(*p);
}

void InitExtraSettingsRecord(u32 record) {
  ExtraSettingsRecord* r = ExtraSettingsAt(record);
  WriteHeaderDefaults(r);
  r->word28 = 1;
  ClearExtraSettingsBlock(record);
}

void ResetExtraSettingsHeader(u32 record) { WriteHeaderDefaults(ExtraSettingsAt(record)); }

void ClearExtraSettingsBlock(u32 record) {
  std::memset(ExtraSettingsAt(record)->flags, 0, kExtraSettingsFlagCount);
}

u32 ExtraSettingsRecord::GetByte(u32 record, u32 index) {
  if (index >= kExtraSettingsFlagCount) {
    zix::EntityLog().warn("ExtraSettingsRecord::GetByte: entry {} is outside 0..127: 0 given", index);
    return 0;
  }
  return ExtraSettingsAt(record)->flags[index];
}

}  // namespace game
