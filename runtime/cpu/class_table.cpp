#include "runtime/cpu/class_table.h"

#include <fmt/format.h>

#include "runtime/base/byte_order.h"
#include "runtime/base/stop.h"
#include "runtime/cpu/function_registry.h"

namespace guest {

namespace {

std::string TrapName(const char* table, size_t slot) { return fmt::format("{} slot {} (missing)", table, slot); }

// Every missing slot has its own address, so the trap learns which one was called from the call
// target that guest::Call leaves in ctr.
void MissingSlotTrap(zix::PPCContext& ctx, u8*) {
  const u32 target = static_cast<u32>(ctx.ctr);
  zix::StopTitle(fmt::format("call through missing class-table slot: {} at {:08X}, object {:08X}",
                             FunctionRegistry::Global().NameOf(target), target, static_cast<u32>(ctx.r[3])));
}

}  // namespace

ClassTable::ClassTable(const char* name, u32 address, std::initializer_list<ClassSlot> slots)
    : ImageDatum(name, address, static_cast<u32>(4 * slots.size()), 4) {
  for (const ClassSlot& slot : slots) {
    if (slot.host == nullptr) {
      FunctionRegistry::Global().RegisterAuto(TrapName(name, slots_.size()), &MissingSlotTrap, nullptr);
    }
    slots_.push_back(slot.host);
  }
}

bool ClassTable::Write(u8* dest, std::string* error) const {
  const FunctionRegistry& registry = FunctionRegistry::Global();
  for (size_t i = 0; i < slots_.size(); ++i) {
    const u32 target = slots_[i] != nullptr ? registry.AddressOfHost(slots_[i]) : registry.AddressOfName(TrapName(name(), i));
    if (target == 0) {
      if (error != nullptr) {
        *error = fmt::format("class table {} slot {}: the function is not registered (or the function table "
                             "was not built)", name(), i);
      }
      return false;
    }
    StoreBigEndian(dest + 4 * i, target);
  }
  return true;
}

}  // namespace guest
