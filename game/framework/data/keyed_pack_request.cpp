#include "game/framework/data/keyed_pack_request.h"

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {
KeyedPackRequest* K(u32 request) { return guest::View<KeyedPackRequest>(request); }
}  // namespace

u32 KeyedPackRequest::Construct(u32 request, u32 name, u32 handlers, u32 handlerCount, u32 startMode) {
  AsyncRequest::Construct(request);
  KeyedPackRequest* k = K(request);
  k->handlers = handlers;
  k->handlerCount = handlerCount;
  k->base.classTable = KeyedPackRequestTable.address();
  // Started last: the service may deliver on its own thread before Start returns, and the delivery
  // must find the handlers and this class's data operation.
  AsyncRequest::Start(request, name, startMode);
  return request;
}

void KeyedPackRequest::Destruct(u32 request) {
  K(request)->base.classTable = KeyedPackRequestTable.address();
  AsyncRequest::Destruct(request);
}

void KeyedPackRequest::DeletingDestructor(u32 request, u32 flags) {
  Destruct(request);
  if ((flags & 1) != 0) FreeHeapBlock(request, 1);
}

s32 KeyedPackRequest::OnRequestData(u32 request, u32 data, u32 size) {
  {
    guest::StackFrame frame;
    const u32 view = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(view, data, size, 0);
    for (u32 i = 0; i < K(request)->handlerCount; ++i) {
      const PackHandlerEntry entry = *guest::View<PackHandlerEntry>(K(request)->handlers + i * sizeof(PackHandlerEntry));
      const u32 key = entry.keyWord & 0xFFFF;
      const u32 savedHeap = GetThreadHeapIndex();
      SetThreadHeapIndex(0);
      const s32 index = ResourcePack::FindKey(view, key);
      const u32 bytes = index < 0 ? 0 : ResourcePack::GetEntryData(view, static_cast<u32>(index));
      const u32 entrySize = bytes == 0 ? 0 : ResourcePack::GetEntrySize(view, static_cast<u32>(index));
      guest::Call<void>(entry.handler, bytes, entrySize);
      SetThreadHeapIndex(savedHeap);
    }
    ResourcePack::Release(view);
  }
  // The handlers have copied what they keep: the receiver frees what the service handed it to keep.
  if (K(request)->base.ownsData != 0 && data != 0) FreeHeapBlock(data, 0);
  return 0;
}

GUEST_FUNCTION_AUTO(KeyedPackRequest::DeletingDestructor);
GUEST_FUNCTION_AUTO(KeyedPackRequest::OnRequestData);
GUEST_CLASS_TABLE(KeyedPackRequestTable,
                  {KeyedPackRequest::DeletingDestructor, KeyedPackRequest::OnRequestData, AsyncRequest::OnDone});

}  // namespace game
