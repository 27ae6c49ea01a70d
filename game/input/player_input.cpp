#include "game/input/player_input.h"

#include <array>
#include <atomic>
#include <string>
#include <utility>

#include "console/crt/startup.h"
#include "game/app/static_initializers.h"
#include "game/system/input_binding.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/guest_entry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_CONST(be<f32>, StickScale, guest::kDataSegment, 1.0f / 32767.0f);  // full stick travel reads 1.0
GUEST_CONST(be<f32>, TriggerScale, guest::kDataSegment, 1.0f / 255.0f);  // a full pull reads 1.0
GUEST_CONST(be<f32>, DirectionThreshold, guest::kDataSegment, 0.5f);     // half the stick's travel

namespace {

namespace slots = player_input_slots;

std::atomic<bool> g_channel_warned{false};

PlayerInput* PlayerInputAt(u32 player) { return guest::View<PlayerInput>(player); }

bool ChannelInRange(u32 channel, const char* operation) {
  if (channel < kInputChannelCapacity) return true;
  if (!g_channel_warned.exchange(true)) {
    zix::InputLog().warn("{}: channel {} is outside 0 to {}; reads answer 0 and writes are dropped (logged once)",
                         operation, channel, kInputChannelCapacity - 1);
  }
  return false;
}

u32 Mask(u32 player, u32 kind) { return guest::CallVirtual<u32>(player, slots::MaskSlot(kind)); }

// ---- The generated queries ----

constexpr const char* kKindNames[kInputMaskKindCount] = {"Held",     "NotHeld",  "Pressed",
                                                        "Released", "Repeated", "LongHoldEnded"};
constexpr const char* kChannelNames[kInputChannelCount] = {
    "DpadUp",       "DpadRight",     "DpadDown",      "DpadLeft",       "ButtonY",        "ButtonB",
    "ButtonA",      "ButtonX",       "Start",         "Back",           "ShoulderLeft",   "ShoulderRight",
    "TriggerLeft",  "TriggerRight",  "ThumbLeft",     "ThumbRight",     "LeftStickUp",    "LeftStickRight",
    "LeftStickDown", "LeftStickLeft", "RightStickUp", "RightStickRight", "RightStickDown", "RightStickLeft"};

template <u32 Kind, u32 Channel>
u32 ChannelQuery(u32 player) {
  return (Mask(player, Kind) >> Channel) & 1;
}

// The binding of action `action` in the current binding set.
u32 ActionBinding(u32 action) {
  guest::StackFrame frame;
  const u32 set = frame.Alloc(sizeof(InputBinding));  // zero when the set is refused
  GetPlayerBindings(GetBindingPlayer(), set);
  return guest::View<InputBinding>(set)->masks[action];
}

template <u32 Kind, u32 Action>
u32 ActionQuery(u32 player) {
  return (Mask(player, Kind) & ActionBinding(Action)) != 0 ? 1 : 0;
}

// ButtonY to ThumbRight: the D-pad and the stick directions do not count.
constexpr u32 kAnyButtonMask = 0x0000FFF0;

u32 IsAnyButtonPressed(u32 player) { return (Mask(player, kMaskPressed) & kAnyButtonMask) != 0 ? 1 : 0; }

// The action queries in table order: pressed 0-3, any button, repeated 0-3, held 0-3, not held 0-3.
struct ActionSlot {
  u32 kind;  // kInputMaskKindCount for the any-button query
  u32 action;
};
constexpr ActionSlot ActionSlotAt(u32 i) {
  if (i < 4) return {kMaskPressed, i};
  if (i == 4) return {kInputMaskKindCount, 0};
  if (i < 9) return {kMaskRepeated, i - 5};
  if (i < 13) return {kMaskHeld, i - 9};
  return {kMaskNotHeld, i - 13};
}
inline constexpr u32 kActionSlots = slots::kQueryCount - slots::kFirstActionQuery;

template <u32 I>
constexpr auto ActionFunction() {
  constexpr ActionSlot s = ActionSlotAt(I);
  if constexpr (s.kind == kInputMaskKindCount) {
    return &IsAnyButtonPressed;
  } else {
    return &ActionQuery<s.kind, s.action>;
  }
}

std::string QueryName(u32 slot) {
  if (slot < slots::kFirstActionQuery) {
    return std::string("PlayerInput::Is") + kKindNames[slot / kInputChannelCount] + kChannelNames[slot % kInputChannelCount];
  }
  const ActionSlot s = ActionSlotAt(slot - slots::kFirstActionQuery);
  if (s.kind == kInputMaskKindCount) return "PlayerInput::IsAnyButtonPressed";
  return "PlayerInput::IsAction" + std::to_string(s.action) + kKindNames[s.kind];
}

using Query = u32 (*)(u32);

template <size_t... I>
constexpr std::array<Query, sizeof...(I)> ChannelQueries(std::index_sequence<I...>) {
  return {&ChannelQuery<I / kInputChannelCount, I % kInputChannelCount>...};
}
template <size_t... I>
constexpr std::array<Query, sizeof...(I)> ActionQueries(std::index_sequence<I...>) {
  return {ActionFunction<I>()...};
}
template <size_t... I>
constexpr std::array<zix::PPCFunc*, sizeof...(I)> ChannelEntries(std::index_sequence<I...>) {
  return {&guest::GuestEntry<&ChannelQuery<I / kInputChannelCount, I % kInputChannelCount>>...};
}
template <size_t... I>
constexpr std::array<zix::PPCFunc*, sizeof...(I)> ActionEntries(std::index_sequence<I...>) {
  return {&guest::GuestEntry<ActionFunction<I>()>...};
}

using ChannelSequence = std::make_index_sequence<slots::kFirstActionQuery>;
using ActionSequence = std::make_index_sequence<kActionSlots>;

// The query of each of the first 161 slots, with the entry the runtime calls.
struct QueryTable {
  std::array<Query, slots::kQueryCount> functions{};
  std::array<zix::PPCFunc*, slots::kQueryCount> entries{};
};
QueryTable MakeQueryTable() {
  QueryTable t;
  const auto channel = ChannelQueries(ChannelSequence{});
  const auto channelEntries = ChannelEntries(ChannelSequence{});
  const auto action = ActionQueries(ActionSequence{});
  const auto actionEntries = ActionEntries(ActionSequence{});
  for (u32 i = 0; i < channel.size(); ++i) {
    t.functions[i] = channel[i];
    t.entries[i] = channelEntries[i];
  }
  for (u32 i = 0; i < action.size(); ++i) {
    t.functions[slots::kFirstActionQuery + i] = action[i];
    t.entries[slots::kFirstActionQuery + i] = actionEntries[i];
  }
  return t;
}
const QueryTable& Queries() {
  static const QueryTable table = MakeQueryTable();
  return table;
}

// Registers every generated query under its name.
const bool g_queries_registered = [] {
  const QueryTable& t = Queries();
  for (u32 slot = 0; slot < slots::kQueryCount; ++slot) {
    guest::FunctionRegistry::Global().RegisterAuto(QueryName(slot), t.entries[slot],
                                                   reinterpret_cast<const void*>(t.functions[slot]));
  }
  return true;
}();

template <size_t... I>
guest::ClassTable MakePlayerInputTable(std::index_sequence<I...>) {
  const QueryTable& q = Queries();
  return guest::ClassTable(
      "PlayerInputTable", guest::kDataSegment,
      {guest::ClassSlot(q.functions[I])...,
       // 161-173
       &PlayerInput::GetAnalog, &PlayerInput::GetRaw, &ControllerEntry::GetHeld, &PlayerInput::GetNotHeld,
       &ControllerEntry::GetPressed, &PlayerInput::GetReleased, &PlayerInput::GetRepeated,
       &PlayerInput::GetLongHoldEnded, &PlayerInput::IsPressed, &PlayerInput::IsRepeated, &PlayerInput::IsHeld,
       &PlayerInput::IsNotHeld, &PlayerInput::IsLongHoldEnded,
       nullptr,  // 174: nothing calls it
       // 175-182
       &ControllerEntry::DeletingDestructor, &ControllerEntry::UpdateRepeat, &ControllerEntry::ClearState,
       &PlayerInput::SetAnalog, &PlayerInput::SetRaw, &PlayerInput::SetConnected, &PlayerInput::GetOwner,
       &PlayerInput::SetOwner});
}

}  // namespace

guest::ClassTable PlayerInputTable = MakePlayerInputTable(std::make_index_sequence<slots::kQueryCount>{});

f32 PlayerInput::GetAnalog(u32 player, u32 channel) {
  return ChannelInRange(channel, "GetAnalog") ? static_cast<f32>(PlayerInputAt(player)->analog[channel]) : 0.0f;
}

u32 PlayerInput::GetRaw(u32 player, u32 channel) {
  return ChannelInRange(channel, "GetRaw") ? static_cast<u32>(PlayerInputAt(player)->raw[channel]) : 0;
}

u32 PlayerInput::GetNotHeld(u32 player) { return ~static_cast<u32>(PlayerInputAt(player)->held); }
u32 PlayerInput::GetReleased(u32 player) { return PlayerInputAt(player)->released; }
u32 PlayerInput::GetRepeated(u32 player) { return PlayerInputAt(player)->repeated; }

u32 PlayerInput::GetLongHoldEnded(u32 player) {
  const PlayerInput* p = PlayerInputAt(player);
  return p->longHeldPrevious & ~static_cast<u32>(p->longHeld);
}

u32 PlayerInput::IsPressed(u32 player, u32 mask) { return (PlayerInputAt(player)->pressed & mask) != 0 ? 1 : 0; }
u32 PlayerInput::IsRepeated(u32 player, u32 mask) { return (PlayerInputAt(player)->repeated & mask) != 0 ? 1 : 0; }
u32 PlayerInput::IsHeld(u32 player, u32 mask) { return (PlayerInputAt(player)->held & mask) != 0 ? 1 : 0; }
u32 PlayerInput::IsNotHeld(u32 player, u32 mask) { return (GetNotHeld(player) & mask) != 0 ? 1 : 0; }
u32 PlayerInput::IsLongHoldEnded(u32 player, u32 mask) { return (GetLongHoldEnded(player) & mask) != 0 ? 1 : 0; }

void PlayerInput::SetAnalog(u32 player, u32 channel, f32 value) {
  if (ChannelInRange(channel, "SetAnalog")) PlayerInputAt(player)->analog[channel] = value;
}

void PlayerInput::SetRaw(u32 player, u32 channel, u32 value) {
  if (ChannelInRange(channel, "SetRaw")) PlayerInputAt(player)->raw[channel] = static_cast<u16>(value);
}

void PlayerInput::SetConnected(u32 player, u32 flag) { PlayerInputAt(player)->connected = flag; }
u32 PlayerInput::GetOwner(u32 player) { return PlayerInputAt(player)->owner; }
void PlayerInput::SetOwner(u32 player, u32 owner) { PlayerInputAt(player)->owner = owner; }

u32 CreatePlayerInput() {
  const u32 player = CreateControllerEntry();
  if (player != 0) PlayerInputAt(player)->classTable = PlayerInputTable.address();
  return player;
}

void InitDefaultActionBindings() { FillButtonMaskTable(PlayerBindings.address()); }

void ResetPlayerInputWarnings() { g_channel_warned.store(false); }

GUEST_FUNCTION_AUTO(PlayerInput::GetAnalog);
GUEST_FUNCTION_AUTO(PlayerInput::GetRaw);
GUEST_FUNCTION_AUTO(PlayerInput::GetNotHeld);
GUEST_FUNCTION_AUTO(PlayerInput::GetReleased);
GUEST_FUNCTION_AUTO(PlayerInput::GetRepeated);
GUEST_FUNCTION_AUTO(PlayerInput::GetLongHoldEnded);
GUEST_FUNCTION_AUTO(PlayerInput::IsPressed);
GUEST_FUNCTION_AUTO(PlayerInput::IsRepeated);
GUEST_FUNCTION_AUTO(PlayerInput::IsHeld);
GUEST_FUNCTION_AUTO(PlayerInput::IsNotHeld);
GUEST_FUNCTION_AUTO(PlayerInput::IsLongHoldEnded);
GUEST_FUNCTION_AUTO(PlayerInput::SetAnalog);
GUEST_FUNCTION_AUTO(PlayerInput::SetRaw);
GUEST_FUNCTION_AUTO(PlayerInput::SetConnected);
GUEST_FUNCTION_AUTO(PlayerInput::GetOwner);
GUEST_FUNCTION_AUTO(PlayerInput::SetOwner);
GUEST_STATIC_INITIALIZER(kStaticInitDefaultInputBinding, InitDefaultActionBindings);

}  // namespace game
