#include "game/app/save_slot_transfer.h"

#include <cstddef>

#include "console/crt/memory.h"
#include "game/core/memory_block.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kFirstBlock = offsetof(SaveSlot, partIds);
constexpr u32 kSecondBlock = sizeof(SaveSlot::partIds);
constexpr u32 kSlotByte = 568;
constexpr u32 kLiveByte = 1552;
constexpr u32 kRunLength = 67;
constexpr u32 kSlotWord = 636;
constexpr u32 kLiveWord = 1620;

// Copies every range from `from` to `to`; `slot_to_live` tells which side is which.
void Transfer(u32 slot, u32 live, bool slot_to_live) {
  auto copy = [&](u32 slot_offset, u32 live_offset, u32 size, bool block) {
    const u32 to = slot_to_live ? live + live_offset : slot + slot_offset;
    const u32 from = slot_to_live ? slot + slot_offset : live + live_offset;
    if (block) {
      console::crt::memcpy(to, from, size);
    } else {
      CopyMemory(to, from, size);
    }
  };
  copy(0, 0, kFirstBlock, true);
  copy(kFirstBlock, kFirstBlock, kSecondBlock, true);
  copy(kSlotByte, kLiveByte, 1, false);
  copy(kSlotByte + 1, kLiveByte + 1, kRunLength, false);
  const u32 word_to = slot_to_live ? live + kLiveWord : slot + kSlotWord;
  const u32 word_from = slot_to_live ? slot + kSlotWord : live + kLiveWord;
  guest::Store32(word_to, guest::Load32(word_from));
}

}  // namespace

void SaveSlotFromLive(u32 slot, u32 live) { Transfer(slot, live, false); }
void LiveFromSaveSlot(u32 slot, u32 live) { Transfer(slot, live, true); }

}  // namespace game
