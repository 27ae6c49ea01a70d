// The service request record (six words) the start-up check hands the CTRP data system, and the
// start of the system's service object with it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct ServiceRequestRecord {
  be<u32> words[6];
};
GUEST_SIZE(ServiceRequestRecord, 24);

// The CTRP data system's service object: the request it was started with. Its service thread and
// evaluators arrive with the CTRP data system.
struct CtrpServiceObject {
  /*0x00*/ ServiceRequestRecord request;
  /*0x18*/ be<u32> started;
};
GUEST_SIZE(CtrpServiceObject, 28);

extern guest::Global<be<u32>> CtrpServiceInstance;

// Clears the record and stores the six values.
void InitServiceRequest(u32 record, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f);
// Makes the service object (once, in the current heap) and starts it with a copy of the record.
void StartServiceRequest(u32 record, u32 flag);

}  // namespace game
