#include "game/screens/startup/startup_check_step.h"

#include <atomic>

#include "console/sysapi/threads.h"
#include "game/app/launch_data.h"
#include "game/app/startup_objects.h"
#include "game/audio/glms_manager.h"
#include "game/core/heap.h"
#include "game/core/locked_registry_word.h"
#include "game/core/service_request.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/cmif/cmif_worker_link.h"
#include "game/render/startup/startup_render_object.h"
#include "game/screens/startup/common_resource_loader.h"
#include "game/screens/startup/startup_step.h"
#include "game/services/platform_job.h"
#include "game/services/startup_service_object.h"
#include "game/system/io_services.h"
#include "game/system/work_queue.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PadCheckCompletionWord, guest::kDataSegment);
// The start-up's sound data: the sound pack of the archive's system folder (the sample's too).
GUEST_DATA(char[10], StartupSoundBankName, guest::kDataSegment, "SYST/SOND");

namespace {

StartupCheckStep* CheckStepAt(u32 step) { return guest::View<StartupCheckStep>(step); }

std::atomic_ref<u32> CompletionOf(u32 word) { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(guest::HostAddress(word))); }

// The service request's values.
constexpr u32 kServiceRequestValues[6] = {3, 0, 0, 30, 39, 40};

// What check state 7 still waits for, for the log; "" when nothing.
const char* StartupCheckWaitsFor() {
  if (IsStartupSoundBankReady() == 0) return "the start-up sound bank";
  if (IsPlatformJobIdle() == 0) return "a platform job";
  if (IsCmifWorkerReady(*CmifWorkerLinkInstance) == 0) return "the CMIF worker";
  if (GetLockedRegistryReadyWord(*LockedRegistryInstance) == 0) return "the locked registry";
  if (CountActiveIoRequests() != 0) return "the file requests";
  return "";
}

// The last reason logged, so a reason is logged once each time it changes.
const char* lastStartupCheckReason = nullptr;

}  // namespace

void RequestStartupSoundBank() {
  const u32 manager = GetGlmsManager();
  if (manager != 0 && GlmsManager::IsSoundDataRequested(manager) == 0) {
    GlmsManager::RequestSoundData(manager, StartupSoundBankName.address());
  }
}

u32 IsStartupSoundBankReady() {
  const u32 manager = GetGlmsManager();
  return manager == 0 || GlmsManager::IsSoundDataReady(manager) != 0 ? 1 : 0;
}

u32 StartupCheckStep::Create() {
  const u32 block = StartupStep::AllocateInLastHeap(sizeof(StartupCheckStep));
  return block != 0 ? Construct(block) : 0;
}

u32 StartupCheckStep::Construct(u32 step) {
  StagedObject::Construct(step, 0);
  CheckStepAt(step)->base.base.classTable = StartupCheckStepTable.address();
  CheckStepAt(step)->word1C = 0;
  CheckStepAt(step)->waitCounter = 0;
  CheckStepAt(step)->checkState = 0;
  lastStartupCheckReason = nullptr;
  zix::ScreensLog().info("Start-up step: start-up check");
  for (u32 waited = 0; RenderStart->ready == 0; ++waited) {
    if (waited >= kRenderReadyWaitMs) {
      zix::ScreensLog().critical(
          "Start-up check: the render side was not up after {} ms; the start-up made this step before the "
          "renderer's bring-up",
          kRenderReadyWaitMs);
      zix::kernel::KeBugCheckEx(kRenderNeverReadyStopCode, step, 0, 0, 0);
    }
    console::sysapi::Sleep(1);
  }
  return step;
}

u32 StartupCheckStep::DeletingDestructor(u32 step, u32 flags) {
  CheckStepAt(step)->base.base.classTable = StartupCheckStepTable.address();
  return StagedObject::DeletingDestructor(step, flags);
}

u32 StartupCheckStep::RunPadCheck(u32 word) {
  // The platform's pad check comes with the platform clients; the word tells the step it ran.
  CompletionOf(word).store(__builtin_bswap32(1), std::memory_order_release);
  return 0;
}

void StartupCheckStep::StartPadCheckJob() {
  const u32 word = AllocateStartupBlock(4);
  *PadCheckCompletionWord = word;
  if (word == 0) {
    zix::ScreensLog().error("Start-up check: no room for the pad check's word; the check is counted as done");
    return;
  }
  guest::Store32(word, 0);
  const u32 queue = *WorkQueueInstance;
  if (queue == 0 || PostWorkItem(queue, guest::FunctionAddress(&RunPadCheck), word, 0) == 0) RunPadCheck(word);
}

void StartupCheckStep::RunStartServices() {
  ThreadHeapScope heap(0);
  EnsureStartupServiceObject();
  CommonResourceLoader::Create(*CommonResourceSlot);
  StartupStep::StartJob(1, 1);
  if (*CmifWorkerLinkInstance == 0) CreateCmifWorkerLink();
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(ServiceRequestRecord));
  InitServiceRequest(record, kServiceRequestValues[0], kServiceRequestValues[1], kServiceRequestValues[2],
                     kServiceRequestValues[3], kServiceRequestValues[4], kServiceRequestValues[5]);
  StartServiceRequest(record, 0);
}

void StartupCheckStep::Update(u32 step) {
  switch (CheckStepAt(step)->checkState) {
    case 0:
      if (CheckStepAt(step)->waitCounter >= kPauseFrames) {
        CheckStepAt(step)->checkState = 1;
      } else {
        CheckStepAt(step)->waitCounter = CheckStepAt(step)->waitCounter + 1;
      }
      break;
    case 1: {
      ThreadHeapScope heap(0);
      StartPadCheckJob();
      CheckStepAt(step)->checkState = 2;
      break;
    }
    case 2: {
      const u32 word = *PadCheckCompletionWord;
      if (word != 0) {
        if (CompletionOf(word).load(std::memory_order_acquire) == 0) return;
        *PadCheckCompletionWord = 0;
        FreeHeapBlock(word, 1);
      }
      CheckStepAt(step)->checkState = 3;
      break;
    }
    case 3:
      CheckStepAt(step)->checkState = 4;
      break;
    case 4:
      RunStartServices();
      RequestStartupSoundBank();
      CheckStepAt(step)->checkState = 7;
      break;
    case 7: {
      const char* reason = StartupCheckWaitsFor();
      if (*reason != '\0') {
        if (reason != lastStartupCheckReason) {
          lastStartupCheckReason = reason;
          zix::ScreensLog().info("Start-up check: waiting for {}", reason);
        }
        return;
      }
      if (guest::View<LaunchData>(GetLaunchDataRecord())->kind == kLaunchNone) {
        StartupStep::End(step);
      } else {
        StartupStep::EndAlternative(step);
      }
      StartupStep::Finish(step);
      break;
    }
    default:
      break;
  }
}

GUEST_FUNCTION_AUTO(StartupCheckStep::Create);
GUEST_FUNCTION_AUTO(StartupCheckStep::DeletingDestructor);
GUEST_FUNCTION_AUTO(StartupCheckStep::Update);
GUEST_FUNCTION_AUTO(StartupCheckStep::RunPadCheck);

GUEST_CLASS_TABLE_DERIVED(StartupCheckStepTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, StartupCheckStep::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, StartupCheckStep::Update}});

}  // namespace game
