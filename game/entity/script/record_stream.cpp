#include "game/entity/script/record_stream.h"

#include <cstring>

#include "game/entity/play_state.h"
#include "game/entity/script/s4at_component.h"
#include "game/entity/script/s4at_operations.h"
#include "game/entity/state_object.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(StreamHandlerDescriptor[230], StreamHandlerTable, guest::kDataSegment);
// The text a handler context starts with: none.
GUEST_CONST(char[1], StreamHandlerDefaultText, guest::kDataSegment, "");
// Opcode 14's time scale is byte 1 in hundredths: 100 plays motion at its own speed.
GUEST_CONST(be<f32>, StreamTimeScaleStep, guest::kDataSegment, 0.01f);

void ResetStreamHandlerTable() {
  std::memset(guest::HostAddress(StreamHandlerTable.address()), 0, sizeof(StreamHandlerDescriptor) * 230);
  *RecordStreamReady = 1;
}

void InitStreamHandlerContext(u32 context) {
  StreamHandlerContext* c = guest::View<StreamHandlerContext>(context);
  c->firstText[0] = 0;
  StringCopy(context + offsetof(StreamHandlerContext, firstText), 256, StreamHandlerDefaultText.address());
  std::memset(c->secondText, 0, sizeof(c->secondText));
  StringCopy(context + offsetof(StreamHandlerContext, secondText), 32, StreamHandlerDefaultText.address());
  c->words[0] = 0;
  c->words[1] = 0;
  for (be<u32>& w : c->clearWords) w = 0;
}

namespace {

// Operand byte k of a record of `length` bytes; 0 past its end, which another record holds.
u32 StreamOperandByte(u32 p, u32 length, u32 k) { return k < length ? guest::Load8(p + k) : 0; }

// A descriptor's handler on record `p`; its answer (0 stops the run).
u32 RunStreamHandler(u32 component, const StreamHandlerDescriptor& d, u32 p) {
  const u32 target = S4atAt(component)->target;
  if (target == 0) return guest::Call<u32>(d.handler, component, p, 0u);
  guest::StackFrame frame;
  const u32 context = frame.Alloc(sizeof(StreamHandlerContext));
  InitStreamHandlerContext(context);
  if (const u32 location = guest::View<StateObject>(target)->locationRef; location != 0) {
    std::memcpy(guest::View<StreamHandlerContext>(context)->location, guest::HostAddress(location), 16);
  }
  return guest::Call<u32>(d.handler, component, p, context);
}

// The operation of an accepted, unvetoed opcode below 230 through the component's class table.
u32 DispatchStreamOpcode(u32 component, const S4atOpcodeAction& action, u32 p, u32 length) {
  const S4atComponent* s = S4atAt(component);
  const u32 slot = action.slot;
  switch (action.form) {
    case S4atForm::EntityRecord:
      return guest::CallVirtual<u32>(component, slot, static_cast<u32>(s->entity), p);
    case S4atForm::TargetRecord:
      return guest::CallVirtual<u32>(component, slot, static_cast<u32>(s->target), p);
    case S4atForm::NullRecord:
      return guest::CallVirtual<u32>(component, slot, 0u, p);
    case S4atForm::EntityBytes3:
      return guest::CallVirtual<u32>(component, slot, static_cast<u32>(s->entity), StreamOperandByte(p, length, 1),
                                     StreamOperandByte(p, length, 2), StreamOperandByte(p, length, 3));
    case S4atForm::EntityByte:
      return guest::CallVirtual<u32>(component, slot, static_cast<u32>(s->entity), StreamOperandByte(p, length, 1));
    case S4atForm::Entity16:
      return guest::CallVirtual<u32>(component, slot, static_cast<u32>(s->entity),
                                     StreamOperandByte(p, length, 1) + 256u * StreamOperandByte(p, length, 2));
    case S4atForm::Record:
      return guest::CallVirtual<u32>(component, slot, p);
    case S4atForm::None:
    case S4atForm::EntityRun:
      break;
  }
  return 1;
}

}  // namespace

u32 RunRecordStream(u32 component, s32 count, u32 stream, u32 lengths, s32 filter, u32 repeat) {
  S4atAt(component)->runWord = 0;
  u32 p = stream;
  s32 remaining = count;
  if (remaining < 1) return 1;
  for (;;) {
    const u32 op = guest::Load8(p);
    const u32 length = guest::Load8(lengths + op);
    if (length == 0) return 1;
    // Operands past the stream's bytes are not the record's: the run ends before it.
    if (static_cast<s32>(length) > remaining) {
      zix::EntityLog().warn("S4AT {:08X}: record {} at {:#x} needs {} bytes, {} are left; the stream ends there",
                            component, op, p, length, remaining);
      return 1;
    }
    if (filter == -1 || filter == static_cast<s32>(op)) {
      guest::CallVirtual<void>(component, S4atSlot::kOnRecord, p);
      const StreamHandlerDescriptor* d = op < kDispatchedOpcodes ? &(*StreamHandlerTable)[op] : nullptr;
      if (d != nullptr && d->inUseA != 0 && d->inUseB != 0) {
        if (RunStreamHandler(component, *d, p) == 0) return 0;
      } else if (guest::CallVirtual<u32>(component, S4atSlot::kAcceptsOpcode, op) != 0 && op < kDispatchedOpcodes) {
        if (op == kTimeScaleOpcode) {
          PlayState->timeScale = static_cast<f32>(StreamOperandByte(p, length, 1)) * static_cast<f32>(*StreamTimeScaleStep);
          PlayState->counterH = StreamOperandByte(p, length, 2);
        } else {
          const S4atOpcodeAction& action = kS4atOpcodeActions[op];
          if (action.form != S4atForm::None) {
            const u32 answer = DispatchStreamOpcode(component, action, p, length);
            if (action.after == S4atAfter::Stop) return 0;
            if (action.after == S4atAfter::StopWithResult) return answer;
          }
        }
      }
    }
    p += length;
    remaining -= static_cast<s32>(length);
    if (remaining <= 0) return 1;
    if (repeat == 0) return 1;
  }
}

}  // namespace game
