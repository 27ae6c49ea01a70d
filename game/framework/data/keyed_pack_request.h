// A request for one named pack whose keyed entries go to handlers the owner lists in a static
// table: every handler is called once per delivery, in table order, with a pointer into the
// delivered block and the entry's stored size, or (0, 0) when the pack lacks its key. Handlers run
// on the request service's thread with heap 0 current, so what they keep outlives the request;
// they copy what they need, as the block is not theirs.
#pragma once

#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct PackHandlerEntry {
  /*0x00*/ be<u32> keyWord;  // low 16 bits: the pack key
  /*0x04*/ be<u32> handler;  // void (bytes or 0, size or 0)
};
GUEST_SIZE(PackHandlerEntry, 8);

struct KeyedPackRequest {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> handlers;  // PackHandlerEntry array, the owner's
  /*0x34*/ be<u32> handlerCount;

  // Stores the table, then starts `name` (start mode: the read buffer, 0 for the service's own).
  static u32 Construct(u32 request, u32 name, u32 handlers, u32 handlerCount, u32 startMode);
  static void Destruct(u32 request);
  static void DeletingDestructor(u32 request, u32 flags);
  static s32 OnRequestData(u32 request, u32 data, u32 size);
};
GUEST_OFFSET(KeyedPackRequest, handlers, 0x30);
GUEST_SIZE(KeyedPackRequest, 0x38);

extern guest::ClassTable KeyedPackRequestTable;

}  // namespace game
