#include "game/entity/cmif/cmif_worker_link.h"

#include "game/core/allocation.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, CmifWorkerInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, CmifWorkerLinkInstance, guest::kDataSegment);

void CreateCmifWorkerLink() {
  if (*CmifWorkerLinkInstance != 0) return;
  const u32 link = OperatorNew(sizeof(CmifWorkerLink));
  if (link != 0) guest::View<CmifWorkerLink>(link)->worker = *CmifWorkerInstance;
  *CmifWorkerLinkInstance = link;
}

u32 IsCmifWorkerReady(u32 link) {
  if (link == 0) return 0;
  // The worker is looked up afresh: it may be made after the link.
  const u32 worker = *CmifWorkerInstance;
  guest::View<CmifWorkerLink>(link)->worker = worker;
  return worker != 0 && guest::Load32(worker + kCmifWorkerStateOffset) == kCmifWorkerReady ? 1 : 0;
}

GUEST_FUNCTION_AUTO(CreateCmifWorkerLink);

}  // namespace game
