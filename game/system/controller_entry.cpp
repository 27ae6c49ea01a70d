#include "game/system/controller_entry.h"

#include <cstring>

#include "game/core/allocation.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 ControllerEntry::Construct(u32 entry) {
  std::memset(guest::HostAddress(entry), 0, sizeof(ControllerEntry));
  guest::View<ControllerEntry>(entry)->classTable = ControllerEntryTable.address();
  return entry;
}

void ControllerEntry::Destruct(u32 entry) { guest::View<ControllerEntry>(entry)->classTable = ControllerEntryTable.address(); }

void ControllerEntry::DeletingDestructor(u32 entry, u32 flags) {
  Destruct(entry);
  if ((flags & 1) != 0) OperatorDelete(entry);
}

u32 ControllerEntry::GetHeld(u32 entry) { return guest::View<ControllerEntry>(entry)->current; }
u32 ControllerEntry::GetPressed(u32 entry) { return guest::View<ControllerEntry>(entry)->pressed; }

void ControllerEntry::UpdateRepeat(u32 entry, u32 buttons) {
  ControllerEntry* e = guest::View<ControllerEntry>(entry);
  const u32 old = e->current;
  e->current = buttons;
  e->previous = old;
  e->pressed = buttons & ~old;
  e->released = old & ~buttons;
  e->previousRepeating = static_cast<u32>(e->repeating);
  e->repeating = 0;
  e->trigger = 0;

  const u32 owner = e->owner;
  RepeatSettings settings{};
  if (owner != 0) std::memcpy(&settings, guest::HostAddress(owner + kRepeatSettingsOffset), sizeof(settings));
  const u32 threshold = settings.holdThreshold;
  const u32 limit = settings.accelerationLimit;

  u32 trigger = 0;
  u32 repeating = 0;
  for (u32 bit = 0; bit < 32; ++bit) {
    const u32 mask = 1u << bit;
    RepeatRecord& r = e->records[bit];
    // The derived class answers the queries; they may differ from the base's words.
    if ((guest::CallVirtual<u32>(entry, kGetPressedSlot) & mask) != 0) {
      trigger |= mask;
      r.countdown = 0;
      r.accumulator = 1;
      r.step = 1;
      continue;
    }
    if ((guest::CallVirtual<u32>(entry, kGetHeldSlot) & mask) == 0) {
      r.countdown = 0;
      r.accumulator = 0;
      r.step = 0;
      continue;
    }
    // Repeating needs the settings record; without it a held button only keeps its record.
    if (owner == 0) continue;
    const u16 accumulator = static_cast<u16>(r.accumulator + r.step);
    r.accumulator = accumulator;
    if (accumulator <= threshold) continue;
    if (r.countdown > 0) {
      r.countdown = static_cast<u16>(r.countdown - 1);
    } else {
      trigger |= mask;
      if (accumulator <= limit) {
        r.countdown = settings.slowInterval;
      } else {
        r.countdown = settings.fastInterval;
        r.step = 0;
      }
    }
    repeating |= mask;
  }
  e->trigger = trigger;
  e->repeating = repeating;
}

void ControllerEntry::ClearState(u32 entry) {
  ControllerEntry* e = guest::View<ControllerEntry>(entry);
  std::memset(e->analog, 0, sizeof(e->analog));
  std::memset(e->raw, 0, sizeof(e->raw));
}

u32 CreateControllerEntry() {
  const u32 entry = OperatorNew(sizeof(ControllerEntry));
  return entry != 0 ? ControllerEntry::Construct(entry) : 0;
}

GUEST_FUNCTION_AUTO(ControllerEntry::GetHeld);
GUEST_FUNCTION_AUTO(ControllerEntry::GetPressed);
GUEST_FUNCTION_AUTO(ControllerEntry::DeletingDestructor);
GUEST_FUNCTION_AUTO(ControllerEntry::UpdateRepeat);
GUEST_FUNCTION_AUTO(ControllerEntry::ClearState);

// 183 slots: the derived controller class fills the others (its queries and state operations).
#define NONE10 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
GUEST_CLASS_TABLE(ControllerEntryTable,
                  {NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10,     // 0-79
                   NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10,     // 80-159
                   nullptr, nullptr, nullptr,                                          // 160-162
                   ControllerEntry::GetHeld, nullptr, ControllerEntry::GetPressed,     // 163-165
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 166-174
                   ControllerEntry::DeletingDestructor, ControllerEntry::UpdateRepeat,  // 175-176
                   ControllerEntry::ClearState,                                         // 177
                   nullptr, nullptr, nullptr, nullptr, nullptr});                      // 178-182
#undef NONE10

}  // namespace game
