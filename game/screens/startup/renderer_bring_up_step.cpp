#include "game/screens/startup/renderer_bring_up_step.h"

#include "console/sysapi/threads.h"
#include "game/app/startup_file_loader.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/core/startup_file_handover.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/render/startup/startup_render_object.h"
#include "game/screens/startup/startup_step.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
RendererBringUpStep* BringUpAt(u32 step) { return guest::View<RendererBringUpStep>(step); }

// The first frame's pixel constant 0: cleared, so the first draws read no stale value.
void RecordFirstRenderCommand() {
  guest::StackFrame frame;
  const u32 constant = frame.Alloc(16);
  for (u32 i = 0; i < 4; ++i) guest::Store32(constant + 4 * i, 0);
  RenderCommandQueue::Push26(0, 0, constant, 1);
}
}  // namespace

u32 RendererBringUpStep::Create() {
  const u32 block = StartupStep::AllocateInLastHeap(sizeof(RendererBringUpStep));
  if (block == 0) return 0;
  StagedObject::Construct(block, 0);
  BringUpAt(block)->base.base.classTable = RendererBringUpStepTable.address();
  BringUpAt(block)->bringUpState = 1;
  zix::ScreensLog().info("Start-up step: renderer bring-up");
  return block;
}

u32 RendererBringUpStep::DeletingDestructor(u32 step, u32 flags) {
  BringUpAt(step)->base.base.classTable = RendererBringUpStepTable.address();
  return StagedObject::DeletingDestructor(step, flags);
}

void RendererBringUpStep::BringUp(u32 data, u32 size) {
  ThreadHeapScope heap(0);
  if (const u32 object = OperatorNew(sizeof(StartupRenderObject))) {
    StartupRenderObject::Construct(object, data, size);
  } else {
    zix::ScreensLog().error("Renderer bring-up: no room for the start-up render object; the bring-up goes on");
  }
  const u32 renderer = *RendererInstance;
  if (renderer != 0) {
    Renderer::SetThreadSlot(renderer, kBringUpThreadSlot, console::sysapi::GetCurrentThreadId());
    Renderer::Lock(renderer);
    CompleteDeviceSetup();
    RenderStart->ready = 1;
    Renderer::Unlock(renderer);
    Renderer::SetThreadSlot(renderer, kBringUpThreadSlot, 0);
  }
  RenderStart->ready = 1;
  StartCoreServicesWithFile(1, data, size);
  CreateGlobalSubObjectOwner();
  RecordFirstRenderCommand();
  SetObjectRegistryFlag(1);
}

void RendererBringUpStep::Update(u32 step) {
  switch (BringUpAt(step)->bringUpState) {
    case 1: {
      const u32 loader = *StartupFileLoaderInstance;
      if (loader == 0 || StartupFileLoader::IsDone(loader) == 0) return;
      const StartupFileLoader* l = guest::View<StartupFileLoader>(loader);
      BringUp(l->data, l->size);
      BringUpAt(step)->bringUpState = 2;
      break;
    }
    case 2:
      BringUpAt(step)->bringUpState = 3;
      break;
    case 3:
      BringUpAt(step)->bringUpState = 0;
      break;
    case 0:
      StartupStep::End(step);
      StartupStep::Finish(step);
      break;
    default:
      break;
  }
}

GUEST_FUNCTION_AUTO(RendererBringUpStep::Create);
GUEST_FUNCTION_AUTO(RendererBringUpStep::DeletingDestructor);
GUEST_FUNCTION_AUTO(RendererBringUpStep::Update);

GUEST_CLASS_TABLE_DERIVED(RendererBringUpStepTable, StartupStepTable, StagedObject::kSlotCount,
                          {{StagedObject::kDeletingDestructorSlot, RendererBringUpStep::DeletingDestructor},
                           {StagedObject::kFirstOnStageSlot, RendererBringUpStep::Update}});

}  // namespace game
