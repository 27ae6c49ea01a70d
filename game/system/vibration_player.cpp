#include "game/system/vibration_player.h"

#include <algorithm>
#include <cstring>

#include "console/sysapi/input.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/registry_listener.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(VibrationState, Vibration, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, VibrationPlayerInstance, guest::kDataSegment);

namespace {

constexpr u32 kPatternsOffset = sizeof(VibrationBankHeader);
constexpr u32 kStepSize = 2;

// A word of the bank in the byte order its flag gives.
u32 BankWord(const u8* p, bool consoleOrder) {
  return consoleOrder ? (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]
                      : (u32{p[3]} << 24) | (u32{p[2]} << 16) | (u32{p[1]} << 8) | p[0];
}
s16 BankHalf(const u8* p, bool consoleOrder) {
  return static_cast<s16>(consoleOrder ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
}

// Whether the header, the patterns and every pattern's steps lie inside the `size` bytes at `data`.
bool CheckBank(u32 data, u32 size) {
  if (data == 0 || size < kPatternsOffset) {
    zix::SystemLog().error("Vibration bank at {:08X}: {} bytes cannot hold its header; refused", data, size);
    return false;
  }
  const u8* bank = guest::HostAddress(data);
  const bool consoleOrder = bank[offsetof(VibrationBankHeader, consoleOrder)] != 0;
  const s32 count = static_cast<s32>(BankWord(bank + offsetof(VibrationBankHeader, patternCount), consoleOrder));
  const u64 patterns = static_cast<u64>(std::max(count, 0));
  u64 needed = kPatternsOffset + patterns * sizeof(VibrationPattern);
  if (needed > size) {
    zix::SystemLog().error("Vibration bank at {:08X}: {} patterns leave its {} bytes; refused", data, count, size);
    return false;
  }
  for (u64 i = 0; i < patterns; ++i) {
    const u8* pattern = bank + kPatternsOffset + i * sizeof(VibrationPattern);
    const s16 steps = BankHalf(pattern + offsetof(VibrationPattern, steps), consoleOrder);
    needed += u64{kStepSize} * static_cast<u64>(std::max<s32>(steps, 0));
  }
  if (needed > size) {
    zix::SystemLog().error("Vibration bank at {:08X}: its patterns' steps need {} bytes, it has {}; refused", data,
                           needed, size);
    return false;
  }
  return true;
}

void Reverse32(u32 at) {
  u8* p = guest::HostAddress(at);
  std::reverse(p, p + 4);
}
void Reverse16(u32 at) {
  u8* p = guest::HostAddress(at);
  std::reverse(p, p + 2);
}

void StopChannels() {
  for (VibrationChannel& c : Vibration->channels) {
    c.running = 0;
    c.step = 0;
    c.pass = 0;
    c.elapsed = 0;
    c.pattern = 0;
  }
}

// Loads a bank that CheckBank accepted.
void LoadCheckedBank(u32 data, u32 size) {
  VibrationState& state = *Vibration;
  if (const u32 old = state.bank) FreeHeapBlock(old, kHeapBlockArray);
  state.bank = 0;
  state.loaded = 0;

  const u32 bank = OperatorNewArray(size);
  if (bank == 0) {
    zix::SystemLog().error("Vibration bank: no room for its {} bytes; no bank loaded", size);
    state.header = 0;
    state.patternTable = 0;
    return;
  }
  std::memcpy(guest::HostAddress(bank), guest::HostAddress(data), size);
  state.bank = bank;
  state.header = bank;
  state.patternTable = bank + kPatternsOffset;

  VibrationBankHeader* header = guest::View<VibrationBankHeader>(bank);
  if (header->consoleOrder == 0) {
    Reverse32(bank + offsetof(VibrationBankHeader, reserved0));
    Reverse32(bank + offsetof(VibrationBankHeader, patternCount));
    const s32 count = header->patternCount;
    for (s32 i = 0; i < count; ++i) {
      const u32 pattern = bank + kPatternsOffset + static_cast<u32>(i) * sizeof(VibrationPattern);
      for (u32 field = 0; field < 8; field += 2) Reverse16(pattern + field);
    }
  }
  const s32 count = header->patternCount;
  u32 position = bank + kPatternsOffset + static_cast<u32>(std::max(count, 0)) * sizeof(VibrationPattern);
  for (s32 i = 0; i < count; ++i) {
    VibrationPattern* pattern =
        guest::View<VibrationPattern>(bank + kPatternsOffset + static_cast<u32>(i) * sizeof(VibrationPattern));
    pattern->stepData = position;
    position += kStepSize * static_cast<u32>(std::max<s32>(pattern->steps, 0));
  }
  for (VibrationChannel& c : state.channels) c.running = 1;
  state.loaded = 1;
}

bool SlotInRange(u32 slot, const char* operation) {
  if (slot < kVibrationSlots) return true;
  zix::SystemLog().error("{}: slot {} is outside 0 to {}; refused", operation, slot, kVibrationSlots - 1);
  return false;
}

}  // namespace

u32 VibrationPlayer::Construct(u32 player) {
  RegistryListener::Construct(player);
  guest::View<VibrationPlayer>(player)->classTable = VibrationPlayerTable.address();
  std::memset(guest::HostAddress(Vibration.address()), 0, sizeof(VibrationState));
  *VibrationPlayerInstance = player;
  return player;
}

void VibrationPlayer::Destruct(u32 player) {
  guest::View<VibrationPlayer>(player)->classTable = VibrationPlayerTable.address();
  if (const u32 bank = Vibration->bank) FreeHeapBlock(bank, kHeapBlockArray);
  Vibration->bank = 0;
  Vibration->loaded = 0;
  if (*VibrationPlayerInstance == player) *VibrationPlayerInstance = 0;
  RegistryListener::Destruct(player);
}

void VibrationPlayer::DeletingDestructor(u32 player, u32 flags) {
  Destruct(player);
  if ((flags & 1) != 0) FreeHeapBlock(player, kHeapBlockObject);
}

void VibrationPlayer::Update(u32) {
  guest::StackFrame frame;
  const u32 speeds = frame.Alloc(sizeof(console::sysapi::InputVibration));
  VibrationState& state = *Vibration;
  for (u32 slot = 0; slot < kVibrationControllers; ++slot) {
    u16 left = 0;
    u16 right = 0;
    VibrationChannel& c = state.channels[slot];
    if (state.enabled[slot] != 0 && c.pattern != 0) {
      if (c.running == 0) {
        c.elapsed = 0;
      } else {
        const VibrationPattern* pattern = guest::View<VibrationPattern>(c.pattern);
        const s32 steps = pattern->steps;
        const s32 step = c.step;
        // A pattern without steps has no level bytes to read: it plays silence.
        if (c.elapsed < kVibrationMaxAudibleUpdates && step >= 0 && step < steps) {
          const u32 levels = c.stepData + kStepSize * static_cast<u32>(step);
          left = LeftMotorSpeed(guest::Load8(levels));
          right = RightMotorSpeed(guest::Load8(levels + 1));
        }
        c.step = step + 1;
        if (c.step >= steps) {
          c.step = 0;
          c.pass = c.pass + 1;
        }
        // Checked on every step: a pattern of no passes stops after its first step.
        if (c.pass >= pattern->passes) {
          c.pass = 0;
          c.running = 0;
        }
        c.elapsed = c.elapsed + 1;
      }
    }
    console::sysapi::InputVibration* v = guest::View<console::sysapi::InputVibration>(speeds);
    v->leftMotorSpeed = left;
    v->rightMotorSpeed = right;
    console::sysapi::XInputSetState(slot, speeds);
  }
}

void VibrationPlayer::UpdateHook(u32 player) { Update(player); }

void SetSystemSlotWord(u32 slot, u32 value) {
  if (!SlotInRange(slot, "SetSystemSlotWord")) return;
  Vibration->enabled[slot] = value;
}

u32 StartVibrationPattern(u32 slot, s32 index) {
  VibrationState& state = *Vibration;
  if (state.loaded == 0 || slot >= kVibrationSlots || state.enabled[slot] == 0) return 0;
  const s32 count = guest::View<VibrationBankHeader>(state.header)->patternCount;
  if (index < 0 || index >= count) {
    zix::SystemLog().error("StartVibrationPattern: pattern {} is outside the bank's {}; refused", index, count);
    return 0;
  }
  const u32 pattern = state.patternTable + static_cast<u32>(index) * sizeof(VibrationPattern);
  VibrationChannel& c = state.channels[slot];
  c.running = 1;
  c.step = 0;
  c.pass = 0;
  c.elapsed = 0;
  c.pattern = pattern;
  c.stepData = guest::View<VibrationPattern>(pattern)->stepData;
  return pattern;
}

void StopAllVibration() { StopChannels(); }

void LoadVibrationBank(u32 data, u32 size) {
  if (!CheckBank(data, size)) return;
  LoadCheckedBank(data, size);
}

void ResetVibrationChannels(u32 data, u32 size) {
  if (!CheckBank(data, size)) return;
  Vibration->loaded = 0;
  StopChannels();
  LoadCheckedBank(data, size);
}

void LoadVibrationBankFromPack(u32 data, u32 size) {
  ThreadHeapScope heap(GetThreadHeapIndex());
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  const s32 index = ResourcePack::FindKey(pack, 0);
  if (index < 0) {
    zix::SystemLog().error("Vibration bank pack at {:08X}: no entry 0; nothing loaded", data);
  } else if (const u32 entry = ResourcePack::LoadEntry(pack, static_cast<u32>(index)); entry == 0) {
    zix::SystemLog().error("Vibration bank pack at {:08X}: entry 0 cannot be loaded; nothing loaded", data);
  } else {
    // The unpacked size: a coded entry's stored size is not what LoadEntry gave.
    ResetVibrationChannels(entry, ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index)));
    FreeHeapBlock(entry, 0);
  }
  ResourcePack::Release(pack);
}

GUEST_FUNCTION_AUTO(VibrationPlayer::DeletingDestructor);
GUEST_FUNCTION_AUTO(VibrationPlayer::UpdateHook);
GUEST_FUNCTION_AUTO(LoadVibrationBankFromPack);
// One update per registry pass, at its start.
GUEST_CLASS_TABLE(VibrationPlayerTable, {VibrationPlayer::DeletingDestructor, VibrationPlayer::UpdateHook,
                                         RegistryListener::OnFrameStep, RegistryListener::OnFrameStep});

}  // namespace game
