#include "game/system/async_request.h"

#include <atomic>
#include <cstring>

#include "console/sysapi/threads.h"
#include "game/core/heap.h"
#include "game/core/io_request_handle.h"
#include "game/system/io_services.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

AsyncRequest* AsyncRequestAt(u32 object) { return guest::View<AsyncRequest>(object); }
u32 HandleOf(u32 object) { return object + offsetof(AsyncRequest, handle); }

// Owners poll the done word without a lock while the worker delivers: set with release after the
// delivery, read with acquire, and cleared whole.
std::atomic_ref<u32> DoneWord(u32 object) {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&AsyncRequestAt(object)->done));
}
constexpr u32 kDoneWordSet = __builtin_bswap32(1);  // 1 as the console word holds it

// The object whose delivery runs on this thread, so that its destructor, called from its own
// OnDone, does not wait for the delivery it is part of.
thread_local u32 t_delivering = 0;

class DeliveringScope {
 public:
  explicit DeliveringScope(u32 object) : saved_(t_delivering) { t_delivering = object; }
  ~DeliveringScope() { t_delivering = saved_; }
  DeliveringScope(const DeliveringScope&) = delete;
  DeliveringScope& operator=(const DeliveringScope&) = delete;

 private:
  u32 saved_;
};

bool CallsObject(u32 request, u32 object, bool ownDelivery) {
  const IoRequest* r = Request(request);
  const u32 state = r->state;
  if (state == kIoFree || state == kIoCached) return false;
  if (ownDelivery && state == kIoComplete) return false;
  return r->completion.callback == guest::FunctionAddress(&AsyncRequest::OnRequestComplete) &&
         r->completion.context == object;
}

// Ends every request that would still call the object: one of an earlier start that was closing
// or completing when the object was started again, or one cancelled and never released.
void EndRequestsCalling(u32 object, bool ownDelivery) {
  const u32 queue = *IoRequestQueueInstance;
  if (queue == 0) return;
  for (;;) {
    u32 request = 0;
    {
      MutexHold hold(QueueLock(queue));
      request = IoRecordPool::FindIf(queue, [&](u32 r) { return CallsObject(r, object, ownDelivery); });
    }
    if (request == 0) return;
    u32 ended = 1;
    {
      // The machine holds the request's lock while it works on the record: taking it first keeps
      // the record from being delivered and handed on between the check and the cancel.
      MutexHold requestHold(request);
      bool still = false;
      {
        MutexHold hold(QueueLock(queue));
        still = CallsObject(request, object, ownDelivery);
      }
      if (still) ended = CancelIoRequest(request, 1);
    }
    if (ended == 0) console::sysapi::Sleep(1);
  }
}

// Holds a request record's lock, when there is a record.
class RecordBarrier {
 public:
  explicit RecordBarrier(u32 request) : request_(request) {
    if (request_ != 0) Mutex::Lock(request_);
  }
  ~RecordBarrier() {
    if (request_ != 0) Mutex::Unlock(request_);
  }
  RecordBarrier(const RecordBarrier&) = delete;
  RecordBarrier& operator=(const RecordBarrier&) = delete;

 private:
  u32 request_;
};

}  // namespace

u32 AsyncRequest::Construct(u32 object) {
  AsyncRequest* a = AsyncRequestAt(object);
  a->classTable = AsyncRequestTable.address();
  a->reserved = 0;
  a->handle.key = 0;
  a->handle.serial = 0;
  a->handle.zero = 0;
  a->done = 0;
  std::memset(a->name, 0, sizeof(a->name));
  a->ownsData = 0;
  return object;
}

u32 AsyncRequest::ConstructStarting(u32 object, u32 name, u32 buffer) {
  Construct(object);
  guest::Store32(object + sizeof(AsyncRequest), 1);
  Start(object, name, buffer);
  return object;
}

void AsyncRequest::Destruct(u32 object) {
  const bool ownDelivery = t_delivering == object;
  // Inside its own delivery the request is left to the machine, which ends it when OnDone
  // returns; anywhere else a delivery in progress is waited for, so it never reaches a freed
  // object. The object's words are written after the wait, not under a running delivery.
  if (!ownDelivery || IsIoRequestInState9(HandleOf(object)) == 0) {
    WaitAndEndIoRequest(HandleOf(object));
    DoneWord(object).store(0, std::memory_order_relaxed);
  }
  EndRequestsCalling(object, ownDelivery);
  AsyncRequestAt(object)->classTable = AsyncRequestTable.address();
}

void AsyncRequest::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}

void AsyncRequest::Start(u32 object, u32 name, u32 buffer) {
  if (name == 0) return;
  const u32 handle = HandleOf(object);
  if (IsIoRequestInStates1To5(handle) != 0 || IsIoRequestInState6(handle) != 0) {
    WaitAndEndIoRequest(handle);
  } else if (const s32 state = GetIoRequestStateByHandle(handle); state >= static_cast<s32>(kIoCancelIo) &&
                                                                  state <= static_cast<s32>(kIoCancelled)) {
    // Cancelled (or being cancelled): it delivers nothing, and once the handle is overwritten
    // nobody would release its record.
    WaitAndEndIoRequest(handle);
  }
  guest::StackFrame frame;
  const u32 completion = frame.Alloc(sizeof(IoCompletion));
  IoCompletion* c = guest::View<IoCompletion>(completion);
  c->callback = guest::FunctionAddress(&AsyncRequest::OnRequestComplete);
  c->context = object;
  c->carried[0] = 0;
  c->carried[1] = 0;
  {
    // A request of the previous start left to complete may be in its delivery, which holds the
    // record's lock: the words are written after it, never under its OnData and OnDone. They are
    // set before the submission, as the new request may be delivered before the submission returns.
    RecordBarrier barrier(FindIoRequest(handle));
    StringCopy(object + offsetof(AsyncRequest, name), kName16Size, name);
    DoneWord(object).store(0, std::memory_order_relaxed);
    AsyncRequestAt(object)->ownsData = IsIoResultCacheEnabled() == 0 ? 1 : 0;
  }
  if (buffer != 0) {
    SubmitReadInto(handle, name, buffer, completion);
  } else {
    SubmitRead(handle, name, kIoHeapSelector, completion);
  }
}

void AsyncRequest::OnRequestComplete(u32 data, u32 size, u32 context) {
  DeliveringScope scope(context);
  const s32 result = guest::CallVirtual<s32>(context, kOnDataSlot, data, size);
  if (result == 1) return;
  DoneWord(context).store(kDoneWordSet, std::memory_order_release);
  guest::CallVirtual<void>(context, kOnDoneSlot);
}

u32 AsyncRequest::TryRelease(u32 object) { return EndIoRequestInState16(HandleOf(object)); }

u32 AsyncRequest::IsDone(u32 object) { return DoneWord(object).load(std::memory_order_acquire) != 0 ? 1 : 0; }

s32 AsyncRequest::OnData(u32, u32, u32) { return 0; }

void AsyncRequest::OnDone(u32) {}

GUEST_FUNCTION(0x821F5AF0, AsyncRequest::Construct);
GUEST_FUNCTION(0x821F5B10, AsyncRequest::Destruct);
GUEST_FUNCTION(0x821F5BD8, AsyncRequest::Start);
GUEST_FUNCTION_AUTO(AsyncRequest::DeletingDestructor);
GUEST_FUNCTION_AUTO(AsyncRequest::OnRequestComplete);
GUEST_FUNCTION_AUTO(AsyncRequest::OnData);
GUEST_FUNCTION_AUTO(AsyncRequest::OnDone);
GUEST_CLASS_TABLE(AsyncRequestTable, {AsyncRequest::DeletingDestructor, AsyncRequest::OnData, AsyncRequest::OnDone});

}  // namespace game
