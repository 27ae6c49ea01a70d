#include "game/input/pad_device.h"

#include <cstdlib>
#include <cstring>

#include "console/sysapi/input.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/input/player_input.h"
#include "game/system/controller_list.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

namespace slots = player_input_slots;

// The console's button bit of each digital channel (0 for the triggers and stick directions).
constexpr u16 kConsoleBits[kInputChannelCount] = {
    0x0001, 0x0008, 0x0002, 0x0004,  // D-pad up, right, down, left
    0x8000, 0x2000, 0x1000, 0x4000,  // Y, B, A, X
    0x0010, 0x0020,                  // START, BACK
    0x0100, 0x0200,                  // shoulders
    0, 0,                            // triggers
    0x0040, 0x0080,                  // stick clicks
};

// The buttons that also carry an analog and a raw value, in the order they are written.
constexpr u32 kAnalogButtons[] = {kButtonY,      kButtonB,      kButtonA,   kButtonX,
                                  kShoulderLeft, kShoulderRight, kThumbLeft, kThumbRight};

PadDevice* PadDeviceAt(u32 device) { return guest::View<PadDevice>(device); }

// The owner's player count and its player `index` (0 where there is none).
u32 PlayerCount(u32 device) {
  const u32 owner = PadDeviceAt(device)->base.owner;
  return owner != 0 ? static_cast<u32>(guest::View<ControllerList>(owner)->entryCount) : 0;
}
u32 Player(u32 device, u32 index) {
  const u32 owner = PadDeviceAt(device)->base.owner;
  if (owner == 0) return 0;
  const ControllerList* list = guest::View<ControllerList>(owner);
  if (list->entries == 0 || index >= list->entryCount) return 0;
  return guest::Load32(list->entries + 4 * index);
}

u32 RecordAddress(u32 device, u32 index) { return PadDeviceAt(device)->records + index * sizeof(PadStateRecord); }

u32 ReadConnection(u32 port, u32 record) {
  const u32 status = console::sysapi::XamInputGetState(port, 1, record + offsetof(PadStateRecord, packetNumber));
  return status == kPadNotConnected ? 0 : 1;
}

void SetAnalog(u32 player, u32 channel, f32 value) {
  guest::CallVirtual<void>(player, slots::kSetAnalog, channel, value);
}
void SetRaw(u32 player, u32 channel, u32 value) { guest::CallVirtual<void>(player, slots::kSetRaw, channel, value); }

// One stick axis into its two channels; answers the bit of the active channel when it is pushed
// past the threshold.
u32 ConvertAxis(u32 player, s16 value, u32 positive, u32 negative) {
  const s32 v = value == -32768 ? -32767 : value;  // its magnitude must fit 0..32767
  const u32 active = v >= 0 ? positive : negative;
  const u32 other = v >= 0 ? negative : positive;
  const u32 m = static_cast<u32>(std::abs(v));
  SetAnalog(player, active, static_cast<f32>(m) * static_cast<f32>(*StickScale));
  SetAnalog(player, other, 0.0f);
  SetRaw(player, active, 2 * m);
  SetRaw(player, other, 0);
  const f32 analog = guest::CallVirtual<f32>(player, slots::kGetAnalog, active);
  return analog > static_cast<f32>(*DirectionThreshold) ? 1u << active : 0;
}

}  // namespace

u32 PadDevice::Construct(u32 device) {
  PadDevice* d = PadDeviceAt(device);
  d->base.classTable = PadDeviceTable.address();
  d->base.owner = 0;
  d->records = 0;
  return device;
}

void PadDevice::Destruct(u32 device) {
  PadDevice* d = PadDeviceAt(device);
  d->base.classTable = PadDeviceTable.address();
  // Every player, not only the four with ports; missing players are skipped.
  const u32 count = PlayerCount(device);
  for (u32 i = 0; i < count; ++i) {
    if (const u32 player = Player(device, i)) guest::CallVirtual<void>(player, slots::kSetConnected, 0u);
  }
  if (const u32 records = d->records) {
    FreeHeapBlock(records, kHeapBlockArray);
    PadDeviceAt(device)->records = 0;
  }
}

void PadDevice::DeletingDestructor(u32 device, u32 flags) {
  Destruct(device);
  if ((flags & 1) != 0) OperatorDelete(device);
}

void PadDevice::Init(u32 device) {
  // Every configuration runs Init again: the records of the last one go first.
  if (const u32 old = PadDeviceAt(device)->records) {
    FreeHeapBlock(old, kHeapBlockArray);
    PadDeviceAt(device)->records = 0;
  }
  const u32 count = PlayerCount(device);
  if (count == 0) return;
  const u32 records = OperatorNewArray(count * sizeof(PadStateRecord));
  if (records == 0) {
    zix::InputLog().error("Pad device: no room for {} state records; the ports are not read", count);
    return;
  }
  std::memset(guest::HostAddress(records), 0, count * sizeof(PadStateRecord));
  PadDeviceAt(device)->records = records;
  for (u32 i = 0; i < count && i < kPadPorts; ++i) {
    const u32 player = Player(device, i);
    if (player == 0) continue;
    const u32 record = RecordAddress(device, i);
    console::sysapi::XamInputGetCapabilities(i, 1, record + offsetof(PadStateRecord, capabilities));
    guest::CallVirtual<void>(player, slots::kSetConnected, ReadConnection(i, record));
  }
}

void PadDevice::Update(u32 device) {
  if (PadDeviceAt(device)->records == 0) return;  // nothing to read into
  const u32 count = PlayerCount(device);
  const u32 n = count < kPadPorts ? count : kPadPorts;
  for (u32 i = 0; i < n; ++i) {
    const u32 player = Player(device, i);
    if (player == 0) continue;
    guest::CallVirtual<void>(player, slots::kSetConnected, ReadConnection(i, RecordAddress(device, i)));
  }
  // Every port's record is converted, connected or not.
  for (u32 i = 0; i < n; ++i) {
    if (const u32 player = Player(device, i)) Convert(RecordAddress(device, i), player);
  }
}

void PadDevice::Convert(u32 record, u32 player) {
  guest::CallVirtual<void>(player, slots::kResetAnalog);
  const PadStateRecord r = *guest::View<PadStateRecord>(record);
  u32 word = 0;
  word |= ConvertAxis(player, r.leftStickX, kLeftStickRight, kLeftStickLeft);
  word |= ConvertAxis(player, r.leftStickY, kLeftStickUp, kLeftStickDown);
  word |= ConvertAxis(player, r.rightStickX, kRightStickRight, kRightStickLeft);
  word |= ConvertAxis(player, r.rightStickY, kRightStickUp, kRightStickDown);

  const u16 buttons = r.buttons;
  const f32 triggerScale = *TriggerScale;
  for (u32 channel : kAnalogButtons) SetAnalog(player, channel, (buttons & kConsoleBits[channel]) != 0 ? 1.0f : 0.0f);
  SetAnalog(player, kTriggerLeft, static_cast<f32>(r.leftTrigger) * triggerScale);
  SetAnalog(player, kTriggerRight, static_cast<f32>(r.rightTrigger) * triggerScale);
  for (u32 channel : kAnalogButtons) SetRaw(player, channel, (buttons & kConsoleBits[channel]) != 0 ? 1 : 0);
  SetRaw(player, kTriggerLeft, r.leftTrigger);
  SetRaw(player, kTriggerRight, r.rightTrigger);

  if (buttons != 0) {
    for (u32 channel = 0; channel < kInputChannelCount; ++channel) {
      if ((buttons & kConsoleBits[channel]) != 0) word |= 1u << channel;
    }
  }
  if (r.leftTrigger > kTriggerThreshold) word |= 1u << kTriggerLeft;
  if (r.rightTrigger > kTriggerThreshold) word |= 1u << kTriggerRight;
  guest::CallVirtual<void>(player, slots::kSetButtons, word);
}

u32 CreatePadDevice() {
  const u32 device = OperatorNew(sizeof(PadDevice));
  return device != 0 ? PadDevice::Construct(device) : 0;
}

GUEST_FUNCTION_AUTO(PadDevice::DeletingDestructor);
GUEST_FUNCTION_AUTO(PadDevice::Init);
GUEST_FUNCTION_AUTO(PadDevice::Update);
GUEST_CLASS_TABLE(PadDeviceTable, {PadDevice::DeletingDestructor, PadDevice::Init, PadDevice::Update});

}  // namespace game
