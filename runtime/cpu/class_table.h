// Class tables (virtual-function tables) of console classes, in console memory:
//
//   GUEST_CLASS_TABLE(ScreenObjectTable, {ScreenObject_DeletingDestructor, ScreenObject_Update, nullptr});
//   GUEST_CLASS_TABLE_AT(TaggedNodeTable, 0x82001234, {TaggedNode_DeletingDestructor});
//
// Slots are listed in slot order and name registered functions (GUEST_FUNCTION or
// GUEST_FUNCTION_AUTO). A null slot is filled with a trap that logs the table and the slot and
// stops the title. An object stores its table's console address (Table.address()) in its first word.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "runtime/image/image_data.h"

namespace guest {

struct ClassSlot {
  const void* host = nullptr;
  constexpr ClassSlot(std::nullptr_t) {}  // NOLINT: a missing slot
  template <typename R, typename... Args>
  ClassSlot(R (*function)(Args...)) : host(reinterpret_cast<const void*>(function)) {}  // NOLINT
};

class ClassTable : public ImageDatum {
 public:
  ClassTable(const char* name, u32 address, std::initializer_list<ClassSlot> slots);

  u32 slot_count() const { return static_cast<u32>(slots_.size()); }
  bool Write(u8* dest, std::string* error) const override;

 private:
  std::vector<const void*> slots_;
};

}  // namespace guest

#define GUEST_CLASS_TABLE(name, ...) ::guest::ClassTable name(#name, ::guest::kDataSegment, __VA_ARGS__)
#define GUEST_CLASS_TABLE_AT(name, address, ...) ::guest::ClassTable name(#name, address, __VA_ARGS__)
