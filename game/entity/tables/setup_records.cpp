#include "game/entity/tables/setup_records.h"

#include <cstring>

#include "game/save/progress_model.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(SetupRecordTable, SetupRecords, guest::kDataSegment);
GUEST_GLOBAL(SetupRecord, DefaultSetupRecord, guest::kDataSegment);

u32 GetSetupRecord(u32 id) {
  const SetupRecordTable& table = *SetupRecords;
  if (table.records == 0 || id >= table.count) {
    zix::Logger("tables").debug("Set-up record {} is not in the table; the default record is read", id);
    return DefaultSetupRecord.address();
  }
  return table.records + id * static_cast<u32>(sizeof(SetupRecord));
}

void FillSetupParams(u32 id, u32 output, u32) {
  std::memcpy(guest::HostAddress(output), guest::View<SetupRecord>(GetSetupRecord(id))->params, kSetupParamsSize);
}

void InitDefaultSettings(u32 record) { std::memset(guest::HostAddress(record), 0, kSettingsRecordSize); }

u32 GetSelectionRosterId(u32, u32) { return kNoSelectionRosterId; }

}  // namespace game
