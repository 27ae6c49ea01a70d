// Class tables (virtual-function tables) of console classes, in console memory.
//
// A class without a base with virtual operations lists every slot, in slot order:
//
//   GUEST_CLASS_TABLE(ScreenObjectTable, {ScreenObject_DeletingDestructor, ScreenObject_Update, nullptr});
//   GUEST_CLASS_TABLE_AT(TaggedNodeTable, 0x82001234, {TaggedNode_DeletingDestructor});
//
// A derived class gives its base's table and only the slots it changes, by name. New classes derive
// their tables this way, so that a change to a base slot reaches every class that inherits it:
//
//   GUEST_CLASS_TABLE_DERIVED(MenuScreenTable, ScreenObjectTable, ScreenObject::kSlotCount,
//                             {{ScreenObject::kDeletingDestructorSlot, MenuScreen::DeletingDestructor},
//                              {ScreenObject::kUpdateSlot, MenuScreen::Update}});
//
// A class that adds virtual operations names its new slots too (an enumeration that continues its
// base's slot names) and gives its own slot count; every slot past the base's must be named:
//
//   GUEST_CLASS_TABLE_EXTENDED(ItemLabelTable, LabelTable, kLabelSlotCount, kItemLabelSlotCount,
//                              {{kNodeSlotDeletingDestructor, ItemLabel::DeletingDestructor},
//                               {kItemLabelSlotDrawItems, ItemLabel::DrawItems}});
//
// Slot names are compile-time constants declared once beside the class, with its slot count;
// naming a slot at or past the table's count does not compile. The base is read when the table is
// written, not when it is constructed, so the base may live in any file; the table checks then
// that the base has the slot count it was derived with.
//
// Slots name registered functions (GUEST_FUNCTION or GUEST_FUNCTION_AUTO). A null slot, listed or
// inherited, is filled with a trap that logs the table and the slot and stops the title. An object
// stores its table's console address (Table.address()) in its first word.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runtime/image/image_data.h"

namespace guest {

class FunctionRegistry;

struct ClassSlot {
  const void* host = nullptr;
  constexpr ClassSlot(std::nullptr_t) {}  // NOLINT: a missing slot
  template <typename R, typename... Args>
  ClassSlot(R (*function)(Args...)) : host(reinterpret_cast<const void*>(function)) {}  // NOLINT
};

namespace detail {
// Not constexpr: reaching it makes a slot name a compile error.
inline void ClassTableSlotPastItsCount() {}
}  // namespace detail

// A slot index of a table of Count slots, checked when the program is compiled.
template <u32 Count>
struct SlotIndex {
  consteval SlotIndex(u32 index) : value(index) {  // NOLINT: written as the bare slot name
    if (index >= Count) detail::ClassTableSlotPastItsCount();
  }
  u32 value;
};

// One slot a derived table names: {slot, function}.
template <u32 Count>
struct NamedSlot {
  SlotIndex<Count> slot;
  ClassSlot function;
};

// The slot counts of a derived table's base and of the table itself.
template <u32 BaseCount, u32 Count>
struct DerivedLayout {
  static_assert(Count >= BaseCount, "a derived class table keeps every slot of its base");
};

class ClassTable : public ImageDatum {
 public:
  ClassTable(const char* name, u32 address, std::initializer_list<ClassSlot> slots);

  template <u32 BaseCount, u32 Count>
  ClassTable(const char* name, u32 address, const ClassTable& base, DerivedLayout<BaseCount, Count>,
             std::initializer_list<NamedSlot<Count>> slots)
      : ClassTable(ImageDataRegistry::Global(), true, name, address, base, BaseCount, Count, Named(slots)) {}

  // Tests: a derived table registered with `registry`; its missing slots get no traps.
  template <u32 BaseCount, u32 Count>
  ClassTable(ImageDataRegistry& registry, const char* name, const ClassTable& base, DerivedLayout<BaseCount, Count>,
             std::initializer_list<NamedSlot<Count>> slots)
      : ClassTable(registry, false, name, kDataSegment, base, BaseCount, Count, Named(slots)) {}

  u32 slot_count() const { return static_cast<u32>(slots_.size()); }
  bool Write(u8* dest, std::string* error) const override;

 private:
  using SlotList = std::vector<std::pair<u32, const void*>>;

  template <u32 Count>
  static SlotList Named(std::initializer_list<NamedSlot<Count>> slots) {
    SlotList named;
    for (const NamedSlot<Count>& s : slots) named.emplace_back(s.slot.value, s.function.host);
    return named;
  }

  ClassTable(ImageDataRegistry& registry, bool registerTraps, const char* name, u32 address, const ClassTable& base,
             u32 baseCount, u32 count, const SlotList& named);

  // Every slot's function, null where it is missing: a derived table's own slots over its base's.
  bool ResolveSlots(std::vector<const void*>* slots, std::string* error, u32 depth = 0) const;
  void RegisterMissingSlotTraps(FunctionRegistry& registry) const;

  // A plain table's slots; a derived table's own slots (null where it names none or names null).
  std::vector<const void*> slots_;
  std::vector<bool> named_;  // a derived table: the slots it names itself
  const ClassTable* base_ = nullptr;
  u32 base_slot_count_ = 0;
  std::string fault_;  // a derived table's naming fault, reported when it is written
};

}  // namespace guest

#define GUEST_CLASS_TABLE(name, ...) ::guest::ClassTable name(#name, ::guest::kDataSegment, __VA_ARGS__)
#define GUEST_CLASS_TABLE_AT(name, address, ...) ::guest::ClassTable name(#name, address, __VA_ARGS__)
#define GUEST_CLASS_TABLE_DERIVED(name, base, baseSlotCount, ...)                                                 \
  ::guest::ClassTable name(#name, ::guest::kDataSegment, base,                                                 \
                           ::guest::DerivedLayout<(baseSlotCount), (baseSlotCount)>{}, __VA_ARGS__)
#define GUEST_CLASS_TABLE_EXTENDED(name, base, baseSlotCount, slotCount, ...) \
  ::guest::ClassTable name(#name, ::guest::kDataSegment, base, ::guest::DerivedLayout<(baseSlotCount), (slotCount)>{}, __VA_ARGS__)
