#include "game/core/service_request.h"

#include "game/core/allocation.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, CtrpServiceInstance, guest::kDataSegment);

void InitServiceRequest(u32 record, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f) {
  ServiceRequestRecord* r = guest::View<ServiceRequestRecord>(record);
  const u32 values[6] = {a, b, c, d, e, f};
  for (u32 i = 0; i < 6; ++i) r->words[i] = values[i];
}

void StartServiceRequest(u32 record, u32) {
  u32 service = *CtrpServiceInstance;
  if (service == 0) {
    service = OperatorNew(sizeof(CtrpServiceObject));
    if (service == 0) {
      zix::AppLog().error("Service request: no room for the CTRP service object; not started");
      return;
    }
    *CtrpServiceInstance = service;
  }
  CtrpServiceObject* s = guest::View<CtrpServiceObject>(service);
  s->request = *guest::View<ServiceRequestRecord>(record);
  s->started = 1;
}

GUEST_FUNCTION_AUTO(StartServiceRequest);

}  // namespace game
