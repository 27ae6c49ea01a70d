#include "game/entity/tables/unlock_state.h"

#include <cstring>
#include <optional>

#include "game/app/content_service.h"
#include "game/core/record_table116.h"
#include "game/entity/table_services/requirement_code.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kGridContentIdBase = 1000000;
constexpr u32 kGridContentIdColumnStride = 10000;
constexpr u32 kCatalogueContentIdGroupBase = 20;
constexpr u32 kCatalogueContentIdGroupStride = 100000;
constexpr u32 kFirstUnlockColumn = 1;
constexpr u32 kLastUnlockColumn = 10;
constexpr u32 kFirstUnlockGroup = 1;
// A level of 0 or 1 is met by any progress.
constexpr u8 kTrivialLevelBound = 2;

// The requirement bytes of a record: the code, then levels 1..5.
struct UnlockRequirements {
  u8 bytes[kRequirementCount];
};

std::optional<UnlockRequirements> GridItemRequirements(u32 column, u32 key) {
  const u32 record = GetRowColumnEntry(GetTuningRowColumnTable(), 0, static_cast<s32>(column), key);
  if (record == 0) return std::nullopt;
  UnlockRequirements r;
  std::memcpy(r.bytes, guest::HostAddress(record + offsetof(RowColumnRecord, requirementCode)), kRequirementCount);
  return r;
}

// The catalogue record of the key with both selectors 0, copied to `frame`; 0 when none.
u32 CatalogueRecordCopy(guest::StackFrame& frame, u32 key) {
  const u32 record = frame.Alloc(kTableRecord116Size);
  return FindTableRecord116(static_cast<u16>(key), 0, 0, record) != 0 ? record : 0;
}

std::optional<UnlockRequirements> CatalogueRequirements(u32 key) {
  guest::StackFrame frame;
  const u32 record = CatalogueRecordCopy(frame, key);
  if (record == 0) return std::nullopt;
  UnlockRequirements r;
  std::memcpy(r.bytes, guest::HostAddress(record + offsetof(TableRecord116, requirementCode)), kRequirementCount);
  return r;
}

bool RequirementMet(const std::optional<UnlockRequirements>& r, u32 k) {
  if (!r || k >= kRequirementCount) return false;
  const SaveDataBody* body = guest::View<SaveDataBody>(GetSaveDataBody());
  if (k == 0) {
    if (r->bytes[0] == 0) return true;
    const u32 level = MapRequirementCode(r->bytes[0]);
    return level != kNoRequirementLevel && body->countdowns[level] == 0;
  }
  return body->progressValues[k - 1].value >= static_cast<s32>(r->bytes[k]);
}

bool RequirementTrivial(const std::optional<UnlockRequirements>& r, u32 k) {
  if (!r || k >= kRequirementCount) return false;
  return k == 0 ? r->bytes[0] == 0 : r->bytes[k] < kTrivialLevelBound;
}

template <typename Lookup>
u32 AllRequirementsMet(Lookup lookup) {
  for (u32 k = 0; k < kRequirementCount; ++k) {
    if (!RequirementMet(lookup(), k)) return 0;
  }
  return 1;
}

template <typename Lookup>
u32 AllRequirementsTrivial(Lookup lookup) {
  const std::optional<UnlockRequirements> r = lookup();
  if (!r) return 0;
  for (u32 k = 0; k < kRequirementCount; ++k) {
    if (!RequirementTrivial(r, k)) return 0;
  }
  return 1;
}

bool ContentEntryPresent(u32 id) {
  const u32 service = *ContentServiceInstance;
  return service != 0 && ContentService::IsKind5RecordPresent(service, id) != 0;
}

bool ContentEntryReady(u32 id) {
  const u32 service = *ContentServiceInstance;
  return service != 0 && ContentService::IsKind5RecordPresent(service, id) != 0 &&
         ContentService::IsKind5RecordReady(service, id) != 0;
}

// The saved flags byte of a grid item or catalogue record; 0 without a save position.
u32 GridItemFlagsByte(u32 column, u32 key) {
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  if (GetGridItemSavePosition(out, out + 4, column, key) == 0) return 0;
  return guest::AddressOf(&SaveDataB->gridItemFlags[guest::Load32(out)][guest::Load32(out + 4)]);
}

u32 CatalogueFlagsByte(u32 group, u32 key) {
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  if (GetCatalogueSavePosition(out, out + 4, group, key) == 0) return 0;
  return guest::AddressOf(&SaveDataB->catalogueFlags[guest::Load32(out)][guest::Load32(out + 4)]);
}

void OrSavedFlags(u32 byte, u32 bits) {
  if (byte == 0) return;
  guest::Store8(byte, static_cast<u8>(guest::Load8(byte) | bits));
  SaveDataB->saveNeeded = 1;
}

}  // namespace

u32 GridItemContentId(u32 column, u32 key) { return kGridContentIdBase + kGridContentIdColumnStride * column + key; }

u32 CatalogueRecordContentId(u32 group, u32 key) {
  return (group + kCatalogueContentIdGroupBase) * kCatalogueContentIdGroupStride + key;
}

u32 IsGridItemContentBacked(u32 column, u32 key) {
  if (ContentEntryPresent(GridItemContentId(column, key))) return 1;
  const u32 record = GetRowColumnEntry(GetTuningRowColumnTable(), 0, static_cast<s32>(column), key);
  return record != 0 && guest::View<RowColumnRecord>(record)->contentBacked == 1 ? 1 : 0;
}

u32 IsCatalogueRecordContentBacked(u32 group, u32 key) {
  if (ContentEntryPresent(CatalogueRecordContentId(group, key))) return 1;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(kTableRecord116Size);
  if (FindTableRecord116ByKeyByte(static_cast<u16>(key), 0, record) == 0) return 0;
  return guest::View<TableRecord116>(record)->contentBacked != 0 ? 1 : 0;
}

u32 IsGridItemContentReady(u32 column, u32 key) {
  return IsGridItemContentBacked(column, key) != 0 && ContentEntryReady(GridItemContentId(column, key)) ? 1 : 0;
}

u32 IsCatalogueRecordContentReady(u32 group, u32 key) {
  return IsCatalogueRecordContentBacked(group, key) != 0 && ContentEntryReady(CatalogueRecordContentId(group, key))
             ? 1
             : 0;
}

u32 IsGridRequirementTrivial(u32 requirement, u32 column, u32 key) {
  return RequirementTrivial(GridItemRequirements(column, key), requirement) ? 1 : 0;
}

u32 IsCatalogueRequirementTrivial(u32 requirement, u32 key) {
  return RequirementTrivial(CatalogueRequirements(key), requirement) ? 1 : 0;
}

u32 AreGridRequirementsMet(u32 column, u32 key) {
  return AllRequirementsMet([&] { return GridItemRequirements(column, key); });
}

u32 AreCatalogueRequirementsMet(u32 key) {
  return AllRequirementsMet([&] { return CatalogueRequirements(key); });
}

u32 IsGridFirstRequirementMet(u32 column, u32 key) {
  return RequirementMet(GridItemRequirements(column, key), 0) ? 1 : 0;
}

u32 IsCatalogueFirstRequirementMet(u32 key) { return RequirementMet(CatalogueRequirements(key), 0) ? 1 : 0; }

u32 AreGridRequirementsTrivial(u32 column, u32 key) {
  return AllRequirementsTrivial([&] { return GridItemRequirements(column, key); });
}

u32 AreCatalogueRequirementsTrivial(u32 key) {
  return AllRequirementsTrivial([&] { return CatalogueRequirements(key); });
}

u32 IsGridItemEligible(u32 column, u32 key) {
  if (IsGridItemContentBacked(column, key) != 0 && IsGridItemContentReady(column, key) == 0) return 0;
  return IsGridFirstRequirementMet(column, key);
}

u32 IsCatalogueRecordEligible(u32 group, u32 key) {
  if (IsCatalogueRecordContentBacked(group, key) != 0 && IsCatalogueRecordContentReady(group, key) == 0) return 0;
  return IsCatalogueFirstRequirementMet(key);
}

u32 GetGridItemSavePosition(u32 outColumn, u32 outIndex, u32 column, u32 key) {
  if (column < kFirstUnlockColumn || column > kLastUnlockColumn) return 0;
  guest::Store32(outColumn, column - kFirstUnlockColumn);
  const u32 index = GridTable::GetItemIndex(*GridTableInstance, 0, column, key);
  if (index >= kSavedGridItemsPerColumn) return 0;
  guest::Store32(outIndex, index);
  return 1;
}

u32 GetCatalogueSavePosition(u32 outGroup, u32 outPosition, u32 group, u32 key) {
  const bool known = group >= kFirstUnlockGroup && group < kFirstUnlockGroup + kSavedCatalogueGroupCount;
  guest::Store32(outGroup, known ? group - kFirstUnlockGroup : 0xFFFFFFFFu);
  if (!known) return 0;
  const s32 position = FindTableRecord116LinkOrdinal(static_cast<u16>(group), static_cast<u16>(key));
  // Positions of 100 and above have no byte of their own in the save block.
  if (position < 0 || static_cast<u32>(position) >= kSavedCatalogueRecordsPerGroup) return 0;
  guest::Store32(outPosition, static_cast<u32>(position));
  return 1;
}

u32 HasGridItemFlags(u32 column, u32 key, u32 mask) {
  if (IsGridItemContentBacked(column, key) != 0) return IsGridItemContentReady(column, key);
  const u32 byte = GridItemFlagsByte(column, key);
  return byte != 0 && (guest::Load8(byte) & mask) != 0 ? 1 : 0;
}

u32 HasCatalogueRecordFlags(u32 group, u32 key, u32 mask) {
  if (IsCatalogueRecordContentBacked(group, key) != 0) return IsCatalogueRecordContentReady(group, key);
  const u32 byte = CatalogueFlagsByte(group, key);
  return byte != 0 && (guest::Load8(byte) & mask) != 0 ? 1 : 0;
}

void SetGridItemFlags(u32 column, u32 key, u32 bits) {
  if (IsGridItemContentBacked(column, key) != 0) return;
  OrSavedFlags(GridItemFlagsByte(column, key), bits);
}

void SetCatalogueRecordFlags(u32 group, u32 key, u32 bits) {
  if (IsCatalogueRecordContentBacked(group, key) != 0) return;
  OrSavedFlags(CatalogueFlagsByte(group, key), bits);
}

GUEST_FUNCTION(0x8208DAD8, IsGridRequirementTrivial);
GUEST_FUNCTION(0x8208DDA0, IsCatalogueRequirementTrivial);
GUEST_FUNCTION(0x8208E318, HasGridItemFlags);
GUEST_FUNCTION(0x8208E3B8, SetGridItemFlags);
GUEST_FUNCTION(0x8208FA48, HasCatalogueRecordFlags);
GUEST_FUNCTION(0x8208FAE8, SetCatalogueRecordFlags);

}  // namespace game
