#include "game/framework/core/framework_object.h"

#include "game/audio/framework_sound.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
StagedObject* StagedObjectAt(u32 object) { return guest::View<StagedObject>(object); }

void NotifyStageChange(u32 object, u32 entry) {
  guest::CallVirtual<void>(object, StagedObject::kOnStageChangeSlot, static_cast<u32>((*FrameworkSoundTable)[entry]));
}
}  // namespace

void StagedObject::Construct(u32 object, u32 category) {
  RegisteredObject::Construct(object, category, 1);
  StagedObjectAt(object)->base.classTable = StagedObjectTable.address();
  StagedObjectAt(object)->stage = 0;
  StagedObjectAt(object)->closeFlag = 0;
  StagedObjectAt(object)->reserved = 1;
}

void StagedObject::Destruct(u32 object) {
  StagedObjectAt(object)->base.classTable = StagedObjectTable.address();
  RegisteredObject::Destruct(object);
}

u32 StagedObject::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void StagedObject::SetStage0(u32 object) { StagedObjectAt(object)->stage = 0; }

void StagedObject::SetStage1(u32 object) {
  StagedObjectAt(object)->stage = 1;
  NotifyStageChange(object, kOpeningSoundEntry);
}

void StagedObject::SetStage2(u32 object) { StagedObjectAt(object)->stage = 2; }

void StagedObject::SetStage3(u32 object) {
  StagedObjectAt(object)->stage = 3;
  StagedObjectAt(object)->closeFlag = 1;
  NotifyStageChange(object, kClosingSoundEntry);
}

void StagedObject::SetStage4(u32 object) {
  StagedObjectAt(object)->stage = 4;
  StagedObjectAt(object)->closeFlag = 0;
  NotifyStageChange(object, kClosingSoundEntry);
}

void StagedObject::SetStage5(u32 object) { StagedObjectAt(object)->stage = 5; }

u32 StagedObject::IsFinished(u32 object) { return StagedObjectAt(object)->stage == 5 ? 1 : 0; }

u32 StagedObject::IsCloseFlagClear(u32 object) { return StagedObjectAt(object)->closeFlag == 0 ? 1 : 0; }

void StagedObject::DispatchStateMethod(u32 object) {
  const u32 stage = StagedObjectAt(object)->stage;
  if (stage >= kStageCount) return;
  guest::CallVirtual<void>(object, kFirstOnStageSlot + stage);
}

void StagedObject::OnStage(u32) {}

void StagedObject::OnStageChange(u32, u32 soundId) { PlayFrameworkSoundId(soundId, 0); }

void FrameworkObject::ConstructBases(u32 object, u32 stagedCategory, u32 elementCategory, s32 playerIndex,
                                     u32 secondaryCategory) {
  StagedObject::Construct(object, stagedCategory);
  FrameworkElement::Construct(object + kElementOffset, elementCategory, playerIndex);
  RegisteredObjectSecondary::Construct(object + kSecondaryOffset, secondaryCategory, 1);
}

void FrameworkObject::InstallTables(u32 object, u32 primary, u32 element, u32 secondary) {
  guest::Store32(object, primary);
  guest::Store32(object + kElementOffset, element);
  guest::Store32(object + kSecondaryOffset, secondary);
}

void FrameworkObject::DestructBases(u32 object) {
  RegisteredObjectSecondary::Destruct(object + kSecondaryOffset);
  FrameworkElement::Destruct(object + kElementOffset);
  StagedObject::Destruct(object);
}

void FrameworkObject::Draw(u32) {}

GUEST_FUNCTION_AUTO(StagedObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(StagedObject::DispatchStateMethod);
GUEST_FUNCTION_AUTO(StagedObject::SetStage1);
GUEST_FUNCTION_AUTO(StagedObject::SetStage2);
GUEST_FUNCTION_AUTO(StagedObject::SetStage3);
GUEST_FUNCTION_AUTO(StagedObject::SetStage4);
GUEST_FUNCTION_AUTO(StagedObject::IsFinished);
GUEST_FUNCTION_AUTO(StagedObject::OnStage);
GUEST_FUNCTION_AUTO(StagedObject::OnStageChange);
GUEST_FUNCTION_AUTO(FrameworkObject::Draw);

GUEST_CLASS_TABLE(StagedObjectTable,
                  {StagedObject::DeletingDestructor, StagedObject::DispatchStateMethod, StagedObject::SetStage1,
                   StagedObject::SetStage2, nullptr, nullptr, nullptr, nullptr, nullptr, StagedObject::IsFinished,
                   StagedObject::SetStage3, StagedObject::SetStage4, nullptr, nullptr, StagedObject::OnStage,
                   StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStage, StagedObject::OnStage,
                   StagedObject::OnStage, StagedObject::OnStageChange});

}  // namespace game
