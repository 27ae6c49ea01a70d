#include "game/app/save_slot_transfer.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"

namespace game {
namespace {

using SaveSlotTransferTest = testing_support::KernelTest;

constexpr u32 kTransferSlotSize = sizeof(SaveSlot);

// Slot offset -> live offset of every transferred byte.
std::vector<std::pair<u32, u32>> TransferredBytes() {
  std::vector<std::pair<u32, u32>> bytes;
  for (u32 i = 0; i < 552; ++i) bytes.emplace_back(i, i);
  for (u32 i = 0; i < 68; ++i) bytes.emplace_back(568 + i, 1552 + i);
  for (u32 i = 0; i < 4; ++i) bytes.emplace_back(636 + i, 1620 + i);
  return bytes;
}

void Fill(u32 address, u32 size, u8 seed) {
  for (u32 i = 0; i < size; ++i) guest::Store8(address + i, static_cast<u8>(seed + i * 7));
}

TEST_F(SaveSlotTransferTest, OnlyTheSavedRangesMove) {
  guest::StackFrame frame;
  const u32 slot = frame.Alloc(kTransferSlotSize);
  const u32 live = frame.Alloc(kLiveSaveRecordSize);
  Fill(slot, kTransferSlotSize, 1);
  Fill(live, kLiveSaveRecordSize, 100);
  const std::vector<u8> slot_before(guest::HostAddress(slot), guest::HostAddress(slot) + kTransferSlotSize);
  const std::vector<u8> live_before(guest::HostAddress(live), guest::HostAddress(live) + kLiveSaveRecordSize);

  SaveSlotFromLive(slot, live);
  std::vector<bool> written(kTransferSlotSize, false);
  for (const auto& [s, l] : TransferredBytes()) {
    EXPECT_EQ(guest::Load8(slot + s), live_before[l]) << s;
    written[s] = true;
  }
  for (u32 s = 0; s < kTransferSlotSize; ++s) {
    if (!written[s]) {
      EXPECT_EQ(guest::Load8(slot + s), slot_before[s]) << "slot byte " << s << " is not saved";
    }
  }
  for (u32 l = 0; l < kLiveSaveRecordSize; ++l) ASSERT_EQ(guest::Load8(live + l), live_before[l]);

  // Back into a different live record: the transferred parts arrive, the 1,000 unsaved bytes stay.
  Fill(live, kLiveSaveRecordSize, 200);
  const std::vector<u8> other(guest::HostAddress(live), guest::HostAddress(live) + kLiveSaveRecordSize);
  LiveFromSaveSlot(slot, live);
  std::vector<bool> restored(kLiveSaveRecordSize, false);
  for (const auto& [s, l] : TransferredBytes()) {
    EXPECT_EQ(guest::Load8(live + l), live_before[l]) << l;
    restored[l] = true;
  }
  for (u32 l = 0; l < kLiveSaveRecordSize; ++l) {
    if (!restored[l]) {
      EXPECT_EQ(guest::Load8(live + l), other[l]) << "live byte " << l << " is not saved";
    }
  }
  for (u32 s = 552; s < 568; ++s) EXPECT_EQ(guest::Load8(slot + s), slot_before[s]);
}

}  // namespace
}  // namespace game
