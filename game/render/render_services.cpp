#include "game/render/render_services.h"

#include "game/core/allocation.h"
#include "game/render/locked_word_queue.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_setup_state.h"
#include "game/render/render_slots.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/renderer.h"
#include "game/render/standard_render_targets.h"
#include "game/system/job_manager.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, ObjectHolderInstance, guest::kDataSegment);

u32 ObjectHolder::Construct(u32 holder) {
  ObjectHolder* h = guest::View<ObjectHolder>(holder);
  h->object = 0;
  h->ready = 0;
  h->argumentBlock = 0;
  h->table1Category = 0;
  h->table2Category = 0;
  h->heapIndex = 0;
  *ObjectHolderInstance = holder;
  CreateStandardRenderTargets();
  return holder;
}

void ObjectHolder::Release(u32 holder) {
  guest::View<ObjectHolder>(holder)->ready = 0;
  if (const u32 object = guest::View<ObjectHolder>(holder)->object) guest::CallVirtual<void>(object, 0, 1u);
  guest::View<ObjectHolder>(holder)->object = 0;
}

void CreateRenderServices(u32 queue) {
  if (const u32 work = OperatorNew(sizeof(RenderThreadWorkQueue))) {
    RenderThreadWorkQueue::Construct(work);
  } else {
    zix::RenderLog().error("Render services: no room for the render-thread work queue");
  }
  if (const u32 release = OperatorNew(sizeof(LockedWordQueue))) {
    LockedWordQueue::Construct(release);
  } else {
    zix::RenderLog().error("Render services: no room for the deferred release queue");
  }
  if (const u32 callback = guest::View<RenderCommandQueue>(queue)->startupCallback) guest::Call<void>(callback);
  CreateRenderStageObject();
}

void CreateRenderStageObject() {
  const u32 holder = OperatorNew(sizeof(ObjectHolder));
  if (holder != 0) {
    ObjectHolder::Construct(holder);
  } else {
    zix::RenderLog().error("Render services: no room for the render stages' holder");
  }
  *ObjectHolderInstance = holder;
}

void ReleaseDeferredResources() {
  if (*LockedWordQueueInstance == 0) return;
  LockedWordQueue::ReleaseSingleLists(*LockedWordQueueInstance);
  if (const u32 queue = *LockedWordQueueInstance) LockedWordQueue::ReleaseArrayLists(queue);
}

u32 RunRenderThreadEndOfPassCalls() {
  const u32 queue = *RenderThreadWorkQueueInstance;
  return queue != 0 ? RenderThreadWorkQueue::RunEndOfPassCalls(queue) : 0;
}

void JobWorkerRenderStart(u32 worker) {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return;
  const u32 slot = guest::View<EngineWorker>(worker)->workerIndex;
  SetThreadDefaultRenderContext(Renderer::GetContextByIndex(renderer, slot + 1));
}

void JobWorkerRenderFrame(u32 worker) {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return;
  SetThreadSlotTransform(renderer, guest::View<Renderer>(renderer)->currentView);
  const u32 slot = guest::View<EngineWorker>(worker)->workerIndex;
  if (slot != 0) {
    if (const u32 setup = *RenderSetupStateInstance) RenderSetupState::CopyMainBlockToSlot(setup, slot);
  }
}

GUEST_FUNCTION_AUTO(JobWorkerRenderStart);
GUEST_FUNCTION_AUTO(JobWorkerRenderFrame);

}  // namespace game
