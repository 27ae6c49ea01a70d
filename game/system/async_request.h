// Base of the objects that load a named archive entry in the background: a derived object starts a
// request with the entry's path and receives the bytes in OnData, on the thread that steps the
// request machine (the processor-4 worker) while it holds the I/O service lock; OnDone follows
// unless OnData kept the delivery pending by returning 1. Derived classes hand results to their
// owning thread through the done word or their own flags.
//
// Once the destructor has returned no delivery reaches the object: a delivery in progress on
// another thread is waited for, and requests of earlier starts that would still call the object
// are ended. An object may delete itself from OnDone (not from OnData, after which its done word is
// still written).
#pragma once

#include "game/system/io_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct AsyncRequest {
  /*0x00*/ be<u32> classTable;  // deleting destructor, OnData, OnDone
  /*0x04*/ be<u32> reserved;
  /*0x08*/ IoRequestHandle handle;  // of the request last started; zero before the first start
  /*0x10*/ be<u32> done;            // 1 after a delivery that OnData did not keep pending
  /*0x14*/ char name[16];           // path of the request last started that fitted
  /*0x24*/ be<u32> ownsData;        // 1 when the receiver frees the delivered buffer
  /*0x28*/ u8 pad_28[8];

  static constexpr u32 kOnDataSlot = 1;  // s32 OnData(object, data, size): 1 keeps the delivery pending
  static constexpr u32 kOnDoneSlot = 2;  // void OnDone(object)

  static u32 Construct(u32 object);
  // Constructs, sets the derived class's word that follows the base to 1 and starts `name`.
  static u32 ConstructStarting(u32 object, u32 name, u32 buffer);
  static void Destruct(u32 object);
  static void DeletingDestructor(u32 object, u32 flags);

  // Starts reading the entry at path `name` (0 does nothing): into `buffer`, which holds the entry
  // padded to whole 2048-byte sectors, or, for 0, into a buffer of the I/O heap. A request of the
  // previous start that is still waiting or reading is cancelled first, and waited for.
  static void Start(u32 object, u32 name, u32 buffer);
  // The completion routine handed to the I/O layer.
  static void OnRequestComplete(u32 data, u32 size, u32 context);
  // 1 when the request had been cancelled and is now released, else 0.
  static u32 TryRelease(u32 object);
  // The done word, for a thread that polls it while deliveries run on another: it is set after
  // the delivery's results are in place, and read so that they are seen with it.
  static u32 IsDone(u32 object);

  // The base class's own operations: keep nothing pending, do nothing when done.
  static s32 OnData(u32 object, u32 data, u32 size);
  static void OnDone(u32 object);
};
GUEST_OFFSET(AsyncRequest, reserved, 0x04);
GUEST_OFFSET(AsyncRequest, handle, 0x08);
GUEST_OFFSET(AsyncRequest, done, 0x10);
GUEST_OFFSET(AsyncRequest, name, 0x14);
GUEST_OFFSET(AsyncRequest, ownsData, 0x24);
GUEST_SIZE(AsyncRequest, 48);

extern guest::ClassTable AsyncRequestTable;

}  // namespace game
