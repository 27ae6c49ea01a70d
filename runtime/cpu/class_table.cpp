#include "runtime/cpu/class_table.h"

#include <fmt/format.h>

#include "runtime/base/byte_order.h"
#include "runtime/base/stop.h"
#include "runtime/cpu/function_registry.h"

namespace guest {

namespace {

// Deeper than any class hierarchy; only a table that is (through others) its own base gets there.
constexpr u32 kMaxDerivationDepth = 64;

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

ClassTable::ClassTable(ImageDataRegistry& registry, bool registerTraps, const char* name, u32 address,
                       const ClassTable& base, u32 baseCount, u32 count, const SlotList& named)
    : ImageDatum(registry, name, address, 4 * count, 4),
      slots_(count, nullptr),
      named_(count, false),
      base_(&base),
      base_slot_count_(baseCount) {
  for (const auto& [slot, host] : named) {
    if (named_[slot] && fault_.empty()) fault_ = fmt::format("class table {} names slot {} twice", name, slot);
    named_[slot] = true;
    slots_[slot] = host;
  }
  for (u32 slot = baseCount; slot < count && fault_.empty(); ++slot) {
    if (!named_[slot]) {
      fault_ = fmt::format("class table {}: slot {}, past its base's {}, is not given", name, slot, baseCount);
    }
  }
  // Which inherited slots are missing is known only once the base exists.
  if (registerTraps) {
    FunctionRegistry::Global().Defer([this](FunctionRegistry& functions) { RegisterMissingSlotTraps(functions); });
  }
}

bool ClassTable::ResolveSlots(std::vector<const void*>* slots, std::string* error, u32 depth) const {
  auto fail = [&](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
  };
  if (base_ == nullptr) {
    *slots = slots_;
    return true;
  }
  if (!fault_.empty()) return fail(fault_);
  if (depth == kMaxDerivationDepth) return fail(fmt::format("class table {}: its chain of bases does not end", name()));
  if (!base_->ResolveSlots(slots, error, depth + 1)) return false;
  if (slots->size() != base_slot_count_) {
    return fail(fmt::format("class table {} derives from {}, which has {} slots, not {}", name(), base_->name(),
                            slots->size(), base_slot_count_));
  }
  slots->resize(slots_.size(), nullptr);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (named_[i]) (*slots)[i] = slots_[i];
  }
  return true;
}

void ClassTable::RegisterMissingSlotTraps(FunctionRegistry& registry) const {
  std::vector<const void*> slots;
  if (!ResolveSlots(&slots, nullptr)) return;  // writing the table reports why
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] == nullptr) registry.RegisterAuto(TrapName(name(), i), &MissingSlotTrap, nullptr);
  }
}

bool ClassTable::Write(u8* dest, std::string* error) const {
  std::vector<const void*> slots;
  if (!ResolveSlots(&slots, error)) return false;
  const FunctionRegistry& registry = FunctionRegistry::Global();
  for (size_t i = 0; i < slots.size(); ++i) {
    const u32 target = slots[i] != nullptr ? registry.AddressOfHost(slots[i]) : registry.AddressOfName(TrapName(name(), i));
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
