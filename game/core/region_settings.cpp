#include "game/core/region_settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/sysapi/region.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(be<u32>, RegionSettingsPtr, guest::kDataSegment);

// The relaunch starts the image named in text B: the title's own executable.
GUEST_DATA(char[12], RegionDefaultImagePath, guest::kDataSegment, "default.xex");

namespace {

RegionSettingsBase* Settings(u32 object) { return guest::View<RegionSettingsBase>(object); }

void ClearBlock(u32 object) {
  std::memset(guest::HostAddress(object + kRegionRelaunchBlockOffset), 0, kRegionRelaunchBlockSize);
}

// The caller's capacity bounds what is written: a short output array is never overrun.
void StoreCodeList(u32 output, s32 capacity, u32 countOut, std::initializer_list<u32> codes) {
  const u32 count = std::min<u32>(static_cast<u32>(codes.size()), capacity > 0 ? static_cast<u32>(capacity) : 0);
  u32 i = 0;
  for (u32 code : codes) {
    if (i == count) break;
    guest::Store32(output + 4 * i++, code);
  }
  guest::Store32(countOut, count);
}

}  // namespace

u32 RegionClassOf(u32 region, u32 otherwise) {
  switch (region) {
    case 0x00FF:
      return 1;
    case 0x0101:
      return 5;
    case 0x0102:
    case 0x01FC:
    case 0x01FF:
      return 2;
    case 0x0201:
    case 0x02FE:
    case 0x02FF:
      return 3;
    case 0x03FF:
      return 0;
    default:
      return otherwise;
  }
}

u32 RegionSettingsBase::Construct(u32 object) {
  RegionSettingsBase* s = Settings(object);
  s->classTable = RegionSettingsBaseTable.address();
  s->fixedState = 1;
  s->regionClass = 1;
  ClearBlock(object);
  return object;
}

void RegionSettingsBase::GetCodeList(u32, u32 output, s32 capacity, u32 countOut) {
  StoreCodeList(output, capacity, countOut, {0});
}

u32 RegionSettingsBase::GetState(u32) { return kRegionStateDefault; }

void RegionSettingsBase::DeletingDestructor(u32 object, u32 flags) {
  Settings(object)->classTable = RegionSettingsBaseTable.address();
  if ((flags & 1) != 0) FreeHeapBlock(object, kHeapBlockObject);
}

u32 RegionSettings::Construct(u32 object) {
  RegionSettingsBase::Construct(object);
  RegionSettingsBase* s = Settings(object);
  s->classTable = RegionSettingsTable.address();
  s->fixedState = 0;
  s->regionClass = RegionClassOf(console::sysapi::XGetGameRegion(), s->regionClass);
  ClearBlock(object);
  StringCopy(object + offsetof(RegionSettingsBase, textB), sizeof(s->textB), RegionDefaultImagePath.address());
  return object;
}

void RegionSettings::GetCodeList(u32 object, u32 output, s32 capacity, u32 countOut) {
  if (Settings(object)->fixedState != 0) {
    StoreCodeList(output, capacity, countOut, {0});
  } else {
    StoreCodeList(output, capacity, countOut, {0, 6});
  }
}

void RegionSettings::DeletingDestructor(u32 object, u32 flags) {
  Settings(object)->classTable = RegionSettingsTable.address();
  RegionSettingsBase::DeletingDestructor(object, flags);
}

u32 CreateRegionSettings() {
  u32 object = 0;
  {
    ThreadHeapScope heap0(0);
    object = OperatorNew(sizeof(RegionSettings));
    if (object != 0) RegionSettings::Construct(object);
  }
  *RegionSettingsPtr = object;
  return object;
}

u32 GetRegionSettings() { return *RegionSettingsPtr; }

void DestroyRegionSettings() {
  const u32 object = *RegionSettingsPtr;
  if (object != 0) guest::CallVirtual<void>(object, RegionSettingsBase::kDeletingDestructorSlot, 1u);
  *RegionSettingsPtr = 0;
}

u32 IsRegionStateOutside2To6() {
  const u32 object = *RegionSettingsPtr;
  if (object == 0) return 1;
  u32 state = Settings(object)->fixedState;
  if (state == 0) state = guest::CallVirtual<u32>(object, RegionSettingsBase::kGetStateSlot);
  const s32 value = static_cast<s32>(state);
  return value < 2 || value > 6 ? 1 : 0;
}

u32 IsRegionStateIn2To6() { return IsRegionStateOutside2To6() == 0 ? 1 : 0; }

u32 GetRegionCode() {
  const u32 object = *RegionSettingsPtr;
  return object != 0 ? static_cast<u32>(Settings(object)->regionClass) : kNoRegionCode;
}

u32 IsRegionCodeInMidRange() {
  const s32 code = static_cast<s32>(GetRegionCode());
  return code >= 2 && code <= 6 ? 1 : 0;
}

u32 IsRegionCodeOutsideMidRange() { return IsRegionCodeInMidRange() == 0 ? 1 : 0; }

GUEST_FUNCTION_AUTO(RegionSettingsBase::GetCodeList);
GUEST_FUNCTION_AUTO(RegionSettingsBase::GetState);
GUEST_FUNCTION_AUTO(RegionSettingsBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(RegionSettings::GetCodeList);
GUEST_FUNCTION_AUTO(RegionSettings::DeletingDestructor);

GUEST_CLASS_TABLE(RegionSettingsBaseTable, {nullptr, RegionSettingsBase::GetCodeList, RegionSettingsBase::GetState,
                                            RegionSettingsBase::DeletingDestructor});
GUEST_CLASS_TABLE(RegionSettingsTable, {nullptr, RegionSettings::GetCodeList, RegionSettingsBase::GetState,
                                        RegionSettings::DeletingDestructor});

}  // namespace game
