#include "game/screens/flow_object_activation.h"

#include "game/app/game_instance.h"
#include "game/flow/flow_object_base.h"
#include "game/flow/request_dialog.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/render/game_instance_header.h"
#include "game/save/progress_model.h"
#include "game/save/save_state_words.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

DualRegisteredObject* ActivationDualAt(u32 object) { return guest::View<DualRegisteredObject>(object); }

u32 ActivationProgressAllowed() { return GetFlagWhenIdTableReady(GetGameInstance()); }

void ClearActivationPendingWords(u32 object) {
  ActivationDualAt(object)->subStep = 0;
  ActivationDualAt(object)->step = 0;
}

}  // namespace

void DualRegisteredObject::Activate(u32 object) {
  ActivationDualAt(object)->activated = 1;
  if (ActivationProgressAllowed() != 0) ActivationDualAt(object)->instanceReady = 1;
  ActivationDualAt(object)->notifyPending = 0;
  NotifyObjectBySlot(*DialogOwnerInstance, 0);
}

void DualRegisteredObject::PrepareForSave(u32 object) {
  SetSaveDataFlag(SavePermitted.address());
  guest::StackFrame frame;
  const u32 entry = frame.Alloc(4);
  guest::Store32(entry, 0);
  if (FetchCurrentSaveEntry(entry) != 0) {
    if (const u32 current = guest::Load32(entry)) {
      if (const u32 record = guest::Load32(current)) guest::Store32(record, 0);
    }
  }
  guest::View<SaveDataBBlock>(GetSaveDataExtra())->saveNeeded = 0;
  ActivationDualAt(object)->restartValue = 0;
}

void ActivateFlowObject(u32 object) {
  guest::View<GameInstanceHeader>(GetGameInstance())->saveTaskFlag = 0;
  ActivationDualAt(object)->progress = 0;
  if (ActivationProgressAllowed() != 0) {
    DualRegisteredObject::PrepareForSave(object);
    ActivationDualAt(object)->activated = 0;
    ClearActivationPendingWords(object);
    guest::CallVirtual<void>(object, DualRegisteredObject::kStartPreparedSlot);
  } else {
    DualRegisteredObject::Activate(object);
    ClearActivationPendingWords(object);
  }
}

void DualRegisteredObject::ActivateFromSaveState(u32 object) {
  ActivationDualAt(object)->progress = 0;
  const bool savePending = SaveDataA->words[1] != 0 || guest::View<SaveDataBBlock>(GetSaveDataExtra())->saveNeeded != 0;
  if (GetSavePresentByte() != 0 && savePending) {
    if (ActivationProgressAllowed() != 0) {
      DualRegisteredObject::PrepareForSave(object);
      ActivationDualAt(object)->activated = 0;
      ClearActivationPendingWords(object);
      const u32 slot = GetSavePresentByte() != 0 ? DualRegisteredObject::kStartSavingSlot
                                                 : DualRegisteredObject::kStartUnsavedSlot;
      guest::CallVirtual<void>(object, slot);
      return;
    }
  }
  DualRegisteredObject::Activate(object);
  ClearActivationPendingWords(object);
}

GUEST_FUNCTION_AUTO(DualRegisteredObject::Activate);
GUEST_FUNCTION_AUTO(DualRegisteredObject::PrepareForSave);
GUEST_FUNCTION_AUTO(DualRegisteredObject::ActivateFromSaveState);
GUEST_FUNCTION_AUTO(ActivateFlowObject);

}  // namespace game
