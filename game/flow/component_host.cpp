#include "game/flow/component_host.h"

#include <cstddef>

#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/flow/hmcl.h"
#include "game/framework/core/adjustor.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

ComponentHost* ComponentHostAt(u32 host) { return guest::View<ComponentHost>(host); }

constexpr u32 kComponentHostCategory1 = 0;
constexpr u32 kComponentHostCategory2 = 90;
// Frames of the staged teardown once the host is asked to close.
constexpr u32 kComponentHostTeardownFrames = 6;

void DeleteHostOwnedObject(u32 word) {
  if (const u32 object = guest::Load32(word)) {
    guest::Store32(word, 0);
    guest::CallVirtual<void>(object, 0, 1u);
  }
}

// A heap index the program has: the front end's heap, or the last heap of a smaller set.
u32 ComponentHostFrontEndHeap() { return kComponentHostHeap < *HeapCount ? kComponentHostHeap : GetLastHeapIndex(); }

}  // namespace

u32 ComponentHost::Construct(u32 host, u32 mode, u32 params) {
  RegisteredObject::Construct(host, kComponentHostCategory1, 1);
  RegisteredObjectSecondary::Construct(host + offsetof(ComponentHost, secondary), kComponentHostCategory2, 1);
  ComponentHost* h = ComponentHostAt(host);
  h->mode = mode;
  h->hostPhase = 0;
  h->primary.classTable = ComponentHostTable.address();
  h->secondary.classTable = ComponentHostSecondaryTable.address();
  h->servicePhase = 0;
  h->word38 = 0;
  TaggedNode::Reinit(host + offsetof(ComponentHost, components), host);
  h = ComponentHostAt(host);
  h->elements = 0;
  h->teardownCounter = 0;
  h->serviceStopRequested = 0;
  h->serviceObject = 0;
  h->pairB = 0;
  h->pairA = 0;
  h->pairWord = 0;
  h->supportA = 0;
  h->supportB = 0;
  h->components.payload = host;
  h->params = *guest::View<ComponentHostParams>(params);
  h->creatorThread = console::sysapi::GetCurrentThreadId();
  h->hostPhase = 1;
  if (h->params.serviceEnabled != 0) h->servicePhase = 1;
  return host;
}

void ComponentHost::Destruct(u32 host) {
  ComponentHostAt(host)->primary.classTable = ComponentHostTable.address();
  ComponentHostAt(host)->secondary.classTable = ComponentHostSecondaryTable.address();
  DeleteHostOwnedObject(host + offsetof(ComponentHost, serviceObject));
  DeleteHostOwnedObject(host + offsetof(ComponentHost, supportA));
  DeleteHostOwnedObject(host + offsetof(ComponentHost, supportB));
  TaggedNode::Destruct(host + offsetof(ComponentHost, components));
  RegisteredObjectSecondary::Destruct(host + offsetof(ComponentHost, secondary));
  RegisteredObject::Destruct(host);
}

u32 ComponentHost::DeletingDestructor(u32 host, u32 flags) {
  Destruct(host);
  if ((flags & 1) != 0) FreeHeapBlock(host, 1);
  return host;
}

void ComponentHost::Update(u32 host) {
  StepLifecycle(host);
  StepService(host);
}

void ComponentHost::Draw(u32) {}

void ComponentHost::StepService(u32 host) {
  switch (ComponentHostAt(host)->servicePhase) {
    case 1:
      guest::CallVirtual<void>(host, kOnServiceStartSlot);
      ComponentHostAt(host)->servicePhase = 2;
      break;
    case 2:
      if (guest::CallVirtual<u32>(host, kOnServiceCheckSlot) != 0) ComponentHostAt(host)->servicePhase = kHostPhaseRunning;
      break;
    case 4:
      guest::CallVirtual<void>(host, kOnServiceStopSlot);
      ComponentHostAt(host)->servicePhase = 5;
      break;
    case 5:
      if (guest::CallVirtual<u32>(host, kOnServiceStoppedSlot) != 0) ComponentHostAt(host)->servicePhase = kHostPhaseStopped;
      break;
    case kHostPhaseStopped:
      if (ComponentHostAt(host)->serviceStopRequested != 0) {
        DeleteHostOwnedObject(host + offsetof(ComponentHost, serviceObject));
        ComponentHostAt(host)->serviceStopRequested = 0;
        ComponentHostAt(host)->params.serviceEnabled = 0;
        ComponentHostAt(host)->servicePhase = 0;
      }
      break;
    default:
      break;
  }
}

void ComponentHost::StepLifecycle(u32 host) {
  switch (ComponentHostAt(host)->hostPhase) {
    case 1:
      guest::CallVirtual<void>(host, kOnLifecycleSetUpSlot);
      ComponentHostAt(host)->hostPhase = 2;
      break;
    case 2:
      if (guest::CallVirtual<u32>(host, kOnLifecycleReadySlot) != 0) ComponentHostAt(host)->hostPhase = kHostPhaseRunning;
      break;
    case kHostPhaseClosing:
      ComponentHostAt(host)->teardownCounter = kComponentHostTeardownFrames;
      ComponentHostAt(host)->hostPhase = 5;
      break;
    case 5: {
      // The frames of the staged teardown: the flow services, once the game flow makes them, go
      // on its fifth and third; the derived host finishes on the first.
      const u32 before = ComponentHostAt(host)->teardownCounter;
      ComponentHostAt(host)->teardownCounter = before - 1;
      if (before == 1) {
        guest::CallVirtual<void>(host, kOnLifecycleFinishSlot);
        ComponentHostAt(host)->hostPhase = kHostPhaseStopped;
      }
      break;
    }
    default:
      break;
  }
}

u32 ComponentHost::StartService(u32 host) {
  if (ComponentHostAt(host)->servicePhase != 0) return 0;
  ComponentHostAt(host)->servicePhase = 1;
  ComponentHostAt(host)->params.serviceEnabled = 1;
  return 1;
}

u32 ComponentHost::StopService(u32 host) {
  if (ComponentHostAt(host)->servicePhase != kHostPhaseRunning) return 0;
  ComponentHostAt(host)->servicePhase = kHostPhaseClosing;
  ComponentHostAt(host)->serviceStopRequested = 1;
  return 1;
}

u32 ComponentHost::RequestStop(u32 host) {
  ComponentHost* h = ComponentHostAt(host);
  if (h->params.serviceEnabled != 0 && h->servicePhase != kHostPhaseRunning) return 0;
  if (h->hostPhase != kHostPhaseRunning) return 0;
  h->hostPhase = kHostPhaseClosing;
  if (h->params.serviceEnabled != 0) h->servicePhase = kHostPhaseClosing;
  return 1;
}

u32 ComponentHost::IsStopped(u32 host) {
  const ComponentHost* h = ComponentHostAt(host);
  if (h->params.serviceEnabled != 0 && h->servicePhase != kHostPhaseStopped) return 0;
  return h->hostPhase == kHostPhaseStopped ? 1 : 0;
}

void ComponentHost::OnNothing(u32) {}
u32 ComponentHost::OnReady(u32) { return 1; }

void CreateComponentHostSingleton(u32 mode) {
  if (*ComponentHostInstance != 0) return;
  u32 heap = GetLastHeapIndex();
  u32 serviceEnabled = 1;
  if (mode == 0) {
    heap = ComponentHostFrontEndHeap();
  } else if (mode >= 1 && mode <= 3) {
    heap = ComponentHostFrontEndHeap();
    serviceEnabled = 0;
  }
  ThreadHeapScope scope(heap);
  guest::StackFrame frame;
  const u32 params = frame.Alloc(sizeof(ComponentHostParams));
  ComponentHostParams* p = guest::View<ComponentHostParams>(params);
  p->heapIndex = heap;
  p->serviceEnabled = serviceEnabled;
  p->layoutCheck = 1;
  CreateHmclHost(mode, params);
}

void CreateHmclHost(u32 mode, u32 params) {
  const u32 block = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(sizeof(ComponentHost), 1)
                                                      : AllocateHeapUnits(HeapUnitsForBytes(sizeof(ComponentHost)), 1);
  *ComponentHostInstance = block != 0 ? ComponentHost::Construct(block, mode, params) : 0;
}

void DestroyComponentHostSingleton() {
  if (const u32 host = *ComponentHostInstance) guest::CallVirtual<void>(host, 0, 1u);
  *ComponentHostInstance = 0;
}

GUEST_FUNCTION_AUTO(ComponentHost::DeletingDestructor);
GUEST_FUNCTION_AUTO(ComponentHost::Update);
GUEST_FUNCTION_AUTO(ComponentHost::Draw);
GUEST_FUNCTION_AUTO(ComponentHost::OnNothing);
GUEST_FUNCTION_AUTO(ComponentHost::OnReady);
GUEST_FUNCTION_AUTO(CreateComponentHostSingleton);

GUEST_CLASS_TABLE(ComponentHostTable,
                  {ComponentHost::DeletingDestructor, ComponentHost::Update, ComponentHost::OnNothing,
                   ComponentHost::OnReady, ComponentHost::OnNothing, ComponentHost::OnReady, ComponentHost::OnNothing,
                   ComponentHost::OnReady, ComponentHost::OnNothing});
GUEST_CLASS_TABLE(ComponentHostSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(ComponentHost, secondary), ComponentHost::DeletingDestructor),
                   ComponentHost::Draw});

}  // namespace game
