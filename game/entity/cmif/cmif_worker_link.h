// The start-up's link to the CMIF worker: a small object, made on demand and published, that
// points to the worker; the worker is ready when its state word is 2. Without the worker (it
// arrives with the CMIF components) the link never reports ready.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kCmifWorkerStateOffset = 4;
inline constexpr u32 kCmifWorkerReady = 2;

struct CmifWorkerLink {
  /*0x00*/ be<u32> worker;
};
GUEST_SIZE(CmifWorkerLink, 4);

extern guest::Global<be<u32>> CmifWorkerInstance;
extern guest::Global<be<u32>> CmifWorkerLinkInstance;

// Makes and publishes the link unless it exists (0 without room).
void CreateCmifWorkerLink();
// 1 when the link's worker exists and is in state 2.
u32 IsCmifWorkerReady(u32 link);

}  // namespace game
