#include "game/system/io_services_test_support.h"

#include "runtime/cpu/function_registry.h"

namespace game::io_testing {

DeliveryLog& Deliveries() {
  static DeliveryLog log;
  return log;
}

void RecordIoDelivery(u32 buffer, u32 bytes, u32 context) {
  Delivery d;
  d.buffer = buffer;
  d.bytes = bytes;
  d.context = context;
  // The routine runs while the request is still the current one.
  if (const u32 current = *CurrentIoRequest; current != 0) d.ownsBuffer = Request(current)->ownsBuffer;
  if (buffer != 0) d.data.assign(reinterpret_cast<const char*>(guest::HostAddress(buffer)), bytes);
  std::function<void(const Delivery&)> during;
  {
    std::lock_guard<std::mutex> lock(Deliveries().mutex);
    Deliveries().deliveries.push_back(d);
    during = Deliveries().during;
  }
  if (during) during(d);
}

GUEST_FUNCTION_AUTO(RecordIoDelivery);

u32 RecordIoDeliveryAddress() { return guest::FunctionAddress(RecordIoDelivery); }

}  // namespace game::io_testing
