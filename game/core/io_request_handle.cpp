#include "game/core/io_request_handle.h"

#include "console/sysapi/threads.h"
#include "game/system/io_services.h"

namespace game {
namespace {

bool InUse(u32 state) { return state != kIoFree && state != kIoCached; }

bool Names(u32 request, u32 handle) {
  const IoRequest* r = Request(request);
  const IoRequestHandle* h = guest::View<IoRequestHandle>(handle);
  return InUse(r->state) && r->entry.dataPosition == h->key && r->serial == h->serial;
}

struct Named {
  u32 request = 0;
  s32 state = -1;
};

Named Find(u32 handle) {
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0 || handle == 0) return {};
  MutexHold hold(QueueLock(queue));
  const u32 request = IoRecordPool::FindIf(queue, [&](u32 r) { return Names(r, handle); });
  if (request == 0) return {};
  return {request, static_cast<s32>(Request(request)->state.get())};
}

// Runs `end(request, state)` with the request's lock held, while the handle still names the
// request; 0 without calling it when the handle names none. The request's lock is the one the
// machine holds while it works on the record, so the record cannot be delivered and handed on
// between the check and `end`.
template <typename End>
u32 WithNamedRequest(u32 handle, End end) {
  const Named found = Find(handle);
  if (found.request == 0) return 0;
  MutexHold requestHold(found.request);
  s32 state = -1;
  {
    MutexHold queueHold(QueueLock(*IoRequestQueueInstance));
    if (!Names(found.request, handle)) return 0;
    state = static_cast<s32>(Request(found.request)->state.get());
  }
  return end(found.request, state);
}

constexpr u32 kEnded = 1;
constexpr u32 kBeingDelivered = 2;

}  // namespace

s32 GetIoRequestStateByHandle(u32 handle) { return Find(handle).state; }

void WaitAndEndIoRequest(u32 handle) {
  for (;;) {
    const u32 result = WithNamedRequest(
        handle, [](u32 request, s32) { return CancelIoRequest(request, 1) != 0 ? kEnded : kBeingDelivered; });
    if (result != kBeingDelivered) return;
    console::sysapi::Sleep(1);
  }
}

u32 CancelIoRequestByHandle(u32 handle) {
  return WithNamedRequest(handle, [](u32 request, s32) { return CancelIoRequest(request, 0); });
}

u32 EndIoRequestInState16(u32 handle) {
  return WithNamedRequest(handle, [](u32 request, s32 state) {
    return state == static_cast<s32>(kIoCancelled) ? ReleaseCancelledIoRequest(request) : 0u;
  });
}

u32 IsIoRequestInStates1To5(u32 handle) {
  const s32 state = GetIoRequestStateByHandle(handle);
  return state >= 1 && state <= 5 ? 1 : 0;
}

u32 IsIoRequestInState6(u32 handle) { return GetIoRequestStateByHandle(handle) == 6 ? 1 : 0; }

u32 IsIoRequestInState9(u32 handle) { return GetIoRequestStateByHandle(handle) == 9 ? 1 : 0; }

}  // namespace game
