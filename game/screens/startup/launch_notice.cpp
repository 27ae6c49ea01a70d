#include "game/screens/startup/launch_notice.h"

#include <cstddef>

#include "game/app/launch_data.h"
#include "game/core/heap.h"
#include "game/entity/tables/string_table_base.h"
#include "game/framework/core/adjustor.h"
#include "game/screens/startup/common_resource_loader.h"
#include "game/screens/startup/startup_step.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
u32 LaunchRecordKind() { return guest::View<LaunchData>(GetLaunchDataRecord())->kind; }
bool KindWantsTexts(u32 kind) { return kind == 1 || kind == 3 || kind == 4; }
}  // namespace

u32 LaunchNotice::Create() {
  const u32 block = StartupStep::AllocateInHeap0(sizeof(LaunchNotice));
  return block != 0 ? Construct(block) : 0;
}

u32 LaunchNotice::Construct(u32 notice) {
  StagedObject::Construct(notice, kCategory);
  RegisteredObjectSecondary::Construct(notice + offsetof(LaunchNotice, secondary), kDrawCategory, 1);
  guest::View<LaunchNotice>(notice)->base.base.classTable = LaunchNoticeTable.address();
  guest::View<LaunchNotice>(notice)->secondary.classTable = LaunchNoticeSecondaryTable.address();
  CommonResourceLoader::Create(*CommonResourceSlot);
  if (KindWantsTexts(LaunchRecordKind())) RequestDataPack(kLaunchNoticeTextSet, kStringTableOwnHeap);
  return notice;
}

void LaunchNotice::Destruct(u32 notice) {
  guest::View<LaunchNotice>(notice)->base.base.classTable = LaunchNoticeTable.address();
  guest::View<LaunchNotice>(notice)->secondary.classTable = LaunchNoticeSecondaryTable.address();
  RegisteredObjectSecondary::Destruct(notice + offsetof(LaunchNotice, secondary));
  StagedObject::Destruct(notice);
}

u32 LaunchNotice::DeletingDestructor(u32 notice, u32 flags) {
  Destruct(notice);
  if ((flags & 1) != 0) FreeHeapBlock(notice, 1);
  return notice;
}

void LaunchNotice::Update(u32 notice) {
  if (AreCommonResourcesReady() == 0) return;
  const u32 kind = LaunchRecordKind();
  if (kind == kLaunchSessionRelaunch) {
    StartupStep::EndAlternative(notice);
    StartupStep::Finish(notice);
  } else if (KindWantsTexts(kind) && IsStringTableLoaded() != 0) {
    StartupStep::End(notice);
    StartupStep::Finish(notice);
  }
}

void LaunchNotice::Draw(u32) {}

GUEST_FUNCTION_AUTO(LaunchNotice::Create);
GUEST_FUNCTION_AUTO(LaunchNotice::DeletingDestructor);
GUEST_FUNCTION_AUTO(LaunchNotice::Update);
GUEST_FUNCTION_AUTO(LaunchNotice::Draw);

GUEST_CLASS_TABLE_DERIVED(LaunchNoticeTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, LaunchNotice::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, LaunchNotice::Update}});
GUEST_CLASS_TABLE(LaunchNoticeSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(LaunchNotice, secondary), LaunchNotice::DeletingDestructor),
                   LaunchNotice::Draw});

}  // namespace game
