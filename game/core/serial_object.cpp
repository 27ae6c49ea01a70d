#include "game/core/serial_object.h"

#include <atomic>
#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "runtime/base/byte_order.h"
#include "runtime/cpu/function_registry.h"

namespace game {

u64 NextRegistrySerial(u32 registry) {
  // Serial objects are made on several threads at once: one atomic step on the counter's stored
  // (big-endian) bytes keeps every serial unique. 0 is never handed out.
  be<u64>& counter = RegistryView(registry)->serialCounter;
  std::atomic_ref<u64> stored(*reinterpret_cast<u64*>(&counter));
  u64 raw = stored.load();
  u64 next;
  do {
    const u64 last = guest::ByteSwap(raw);
    next = last == ~u64{0} ? 1 : last + 1;
  } while (!stored.compare_exchange_weak(raw, guest::ByteSwap(next)));
  return next;
}

u32 SerialObject::Construct(u32 object, u32 listed) {
  SerialObject* o = guest::View<SerialObject>(object);
  o->classTable = SerialObjectTable.address();
  const u64 serial = NextRegistrySerial(*ObjectRegistryInstance);
  o->serial = serial;
  o->listed = listed;
  return object;
}

void SerialObject::Destruct(u32 object) {
  guest::View<SerialObject>(object)->classTable = SerialObjectTable.address();
  Unlist(object);
}

void SerialObject::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) OperatorDelete(object);
}

void SerialObject::Unlist(u32 object) {
  if (guest::View<SerialObject>(object)->listed == 0) return;
  ObjectList::Remove(*ObjectRegistryInstance + offsetof(ObjectRegistry, serialList), object);
  guest::View<SerialObject>(object)->listed = 0;
}

GUEST_FUNCTION_AUTO(SerialObject::DeletingDestructor);
GUEST_CLASS_TABLE(SerialObjectTable, {SerialObject::DeletingDestructor});

}  // namespace game
