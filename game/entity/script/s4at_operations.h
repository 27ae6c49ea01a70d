// The opcode operations of the S4AT script component, in the order of their class-table slots,
// with each operation's argument form, what the interpreter does after it, the body the component
// puts in its slot and the opcodes that reach it. This one table places every body: the slot
// names, the interpreter's dispatch and the component's class table are all made from it.
//
// Argument forms (after the component):
//   EntityRecord, TargetRecord, NullRecord: (entity / target / 0, record)
//   EntityBytes3: (entity, byte 1, byte 2, byte 3)    EntityByte: (entity, byte 1)
//   Entity16: (entity, byte 1 + 256 x byte 2)          Record: (record)
//   EntityRun: (record, subject entity, source entity or 0), never dispatched
// After: Continue, Stop (the run ends with 0), StopWithResult (the run ends with the operation's
// answer). Operations without opcodes are slots the interpreter never calls.
#pragma once

#include <array>

#include "game/core/tagged_node.h"
#include "runtime/base/types.h"

namespace game {

// Bodies of slots that no operation fills yet: they do nothing and let the run go on.
u32 S4atLeftoverLinkBody(u32 component, u32 link, u32 operand);
u32 S4atLeftoverBytesBody(u32 component, u32 entity, u32 byte1, u32 byte2, u32 byte3);
u32 S4atLeftoverRecordBody(u32 component, u32 record);
// RunEntityRecord: the state check of the subject entity (s4at_component.cpp).
u32 S4atRunEntityRecord(u32 component, u32 record, u32 subject, u32 source);

// clang-format off
#define S4AT_OPCODE_OPERATIONS(X)                                                  \
  X(OnOpcode66, EntityRecord, Continue, S4atLeftoverLinkBody, 66)                  \
  X(OnOpcode139, EntityBytes3, Continue, S4atLeftoverBytesBody, 139)               \
  X(OnOpcode140, EntityByte, Continue, S4atLeftoverLinkBody, 140)                  \
  X(OnOpcode100, TargetRecord, Continue, S4atLeftoverLinkBody, 100)                \
  X(OnOpcode101, TargetRecord, Continue, S4atLeftoverLinkBody, 101)                \
  X(OnOpcode102, TargetRecord, Continue, S4atLeftoverLinkBody, 102)                \
  X(OnOpcode103, TargetRecord, Continue, S4atLeftoverLinkBody, 103)                \
  X(OnOpcode134, TargetRecord, Continue, S4atLeftoverLinkBody, 134)                \
  X(OnOpcode173, TargetRecord, Continue, S4atLeftoverLinkBody, 173)                \
  X(OnOpcode105, EntityRecord, Continue, S4atLeftoverLinkBody, 105)                \
  X(Unused0, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused1, Record, Continue, S4atLeftoverRecordBody)                             \
  X(OnOpcode67, EntityRecord, Continue, S4atLeftoverLinkBody, 67, 74, 229)         \
  X(OnOpcode75, EntityRecord, Continue, S4atLeftoverLinkBody, 75)                  \
  X(OnOpcode68, EntityRecord, Continue, S4atLeftoverLinkBody, 68)                  \
  X(OnOpcode44, EntityRecord, Continue, S4atLeftoverLinkBody, 44, 46)              \
  X(OnOpcode45, EntityRecord, Continue, S4atLeftoverLinkBody, 45)                  \
  X(OnOpcode96, TargetRecord, Continue, S4atLeftoverLinkBody, 96)                  \
  X(OnOpcode97, TargetRecord, Continue, S4atLeftoverLinkBody, 97)                  \
  X(OnOpcode98, TargetRecord, Continue, S4atLeftoverLinkBody, 98)                  \
  X(OnOpcode99, TargetRecord, Continue, S4atLeftoverLinkBody, 99)                  \
  X(OnOpcode138, TargetRecord, Continue, S4atLeftoverLinkBody, 138)                \
  X(OnOpcode162, Record, Continue, S4atLeftoverRecordBody, 162)                    \
  X(OnOpcode117, Record, Continue, S4atLeftoverRecordBody, 117)                    \
  X(OnOpcode171, Record, Continue, S4atLeftoverRecordBody, 171)                    \
  X(OnOpcode62, EntityRecord, Continue, S4atLeftoverLinkBody, 62)                  \
  X(OnOpcode63, EntityRecord, Continue, S4atLeftoverLinkBody, 63)                  \
  X(OnOpcode137, EntityRecord, Continue, S4atLeftoverLinkBody, 137)                \
  X(OnOpcode120, EntityRecord, Continue, S4atLeftoverLinkBody, 120)                \
  X(OnOpcode121, EntityRecord, Continue, S4atLeftoverLinkBody, 121)                \
  X(OnOpcode125, EntityRecord, Continue, S4atLeftoverLinkBody, 125)                \
  X(OnOpcode126, EntityRecord, Continue, S4atLeftoverLinkBody, 126)                \
  X(OnOpcode179, EntityRecord, Continue, S4atLeftoverLinkBody, 179)                \
  X(OnOpcode156, NullRecord, Continue, S4atLeftoverLinkBody, 156)                  \
  X(OnOpcode157, NullRecord, Continue, S4atLeftoverLinkBody, 157)                  \
  X(OnOpcode49, Entity16, Stop, S4atLeftoverLinkBody, 49)                          \
  X(OnOpcode54, Record, StopWithResult, S4atLeftoverRecordBody, 54)                \
  X(OnOpcode108, Record, Continue, S4atLeftoverRecordBody, 108)                    \
  X(OnOpcode141, Record, Continue, S4atLeftoverRecordBody, 141)                    \
  X(Unused2, Record, Continue, S4atLeftoverRecordBody)                             \
  X(OnOpcode1, Record, Stop, S4atLeftoverRecordBody, 1)                            \
  X(OnOpcode10, Record, Stop, S4atLeftoverRecordBody, 10)                          \
  X(OnOpcode48, Record, Stop, S4atLeftoverRecordBody, 48)                          \
  X(OnOpcode88, Record, Stop, S4atLeftoverRecordBody, 88)                          \
  X(OnOpcode50, Record, Stop, S4atLeftoverRecordBody, 50)                          \
  X(OnOpcode2, Record, Stop, S4atLeftoverRecordBody, 2)                            \
  X(OnOpcode51, Record, Stop, S4atLeftoverRecordBody, 51)                          \
  X(OnOpcode3, Record, Stop, S4atLeftoverRecordBody, 3)                            \
  X(OnOpcode4, Record, Stop, S4atLeftoverRecordBody, 4)                            \
  X(OnOpcode5, Record, Stop, S4atLeftoverRecordBody, 5)                            \
  X(OnOpcode52, Record, Stop, S4atLeftoverRecordBody, 52)                          \
  X(OnOpcode90, Record, Stop, S4atLeftoverRecordBody, 90)                          \
  X(OnOpcode53, Record, Continue, S4atLeftoverRecordBody, 53)                      \
  X(OnOpcode110, Record, Stop, S4atLeftoverRecordBody, 110)                        \
  X(OnOpcode55, Record, Stop, S4atLeftoverRecordBody, 55)                          \
  X(OnOpcode13, Record, Continue, S4atLeftoverRecordBody, 13)                      \
  X(OnOpcode15, Record, Continue, S4atLeftoverRecordBody, 15)                      \
  X(OnOpcode118, Record, Continue, S4atLeftoverRecordBody, 118)                    \
  X(OnOpcode56, Record, Continue, S4atLeftoverRecordBody, 56)                      \
  X(OnOpcode71, Record, Continue, S4atLeftoverRecordBody, 71)                      \
  X(OnOpcode58, Record, Continue, S4atLeftoverRecordBody, 58)                      \
  X(OnOpcode109, Record, Continue, S4atLeftoverRecordBody, 109)                    \
  X(OnOpcode87, Record, Continue, S4atLeftoverRecordBody, 87)                      \
  X(OnOpcode94, Record, Continue, S4atLeftoverRecordBody, 94)                      \
  X(OnOpcode84, Record, Continue, S4atLeftoverRecordBody, 84)                      \
  X(OnOpcode92, Record, Continue, S4atLeftoverRecordBody, 92)                      \
  X(OnOpcode78, Record, Continue, S4atLeftoverRecordBody, 78)                      \
  X(OnOpcode82, Record, Continue, S4atLeftoverRecordBody, 82)                      \
  X(OnOpcode0, Record, Continue, S4atLeftoverRecordBody, 0)                        \
  X(OnOpcode151, Record, Continue, S4atLeftoverRecordBody, 151)                    \
  X(OnOpcode166, Record, Continue, S4atLeftoverRecordBody, 166)                    \
  X(OnOpcode167, Record, Continue, S4atLeftoverRecordBody, 167)                    \
  X(OnOpcode81, Record, Continue, S4atLeftoverRecordBody, 81)                      \
  X(OnOpcode80, Record, Continue, S4atLeftoverRecordBody, 80)                      \
  X(OnOpcode79, Record, Continue, S4atLeftoverRecordBody, 79)                      \
  X(OnOpcode107, Record, Continue, S4atLeftoverRecordBody, 107)                    \
  X(OnOpcode16, Record, Continue, S4atLeftoverRecordBody, 16)                      \
  X(OnOpcode21, Record, Continue, S4atLeftoverRecordBody, 21)                      \
  X(OnOpcode23, Record, Continue, S4atLeftoverRecordBody, 23)                      \
  X(OnOpcode89, Record, Stop, S4atLeftoverRecordBody, 89)                          \
  X(OnOpcode95, Record, Continue, S4atLeftoverRecordBody, 95)                      \
  X(OnOpcode86, Record, Continue, S4atLeftoverRecordBody, 86)                      \
  X(RunEntityRecord, EntityRun, Continue, S4atRunEntityRecord)                     \
  X(OnOpcode33, Record, Continue, S4atLeftoverRecordBody, 33)                      \
  X(OnOpcode34, Record, Continue, S4atLeftoverRecordBody, 34)                      \
  X(OnOpcode35, Record, Continue, S4atLeftoverRecordBody, 35)                      \
  X(OnOpcode36, Record, Continue, S4atLeftoverRecordBody, 36)                      \
  X(OnOpcode32, Record, Continue, S4atLeftoverRecordBody, 32)                      \
  X(Unused3, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused4, Record, Continue, S4atLeftoverRecordBody)                             \
  X(OnOpcode148, Record, Continue, S4atLeftoverRecordBody, 148)                    \
  X(OnOpcode149, Record, Continue, S4atLeftoverRecordBody, 149)                    \
  X(OnOpcode150, Record, Continue, S4atLeftoverRecordBody, 150)                    \
  X(OnOpcode57, Record, Continue, S4atLeftoverRecordBody, 57)                      \
  X(OnOpcode76, Record, Continue, S4atLeftoverRecordBody, 76)                      \
  X(OnOpcode65, Record, Continue, S4atLeftoverRecordBody, 65)                      \
  X(OnOpcode114, Record, Continue, S4atLeftoverRecordBody, 114)                    \
  X(OnOpcode224, Record, Continue, S4atLeftoverRecordBody, 224)                    \
  X(OnOpcode180, Record, Continue, S4atLeftoverRecordBody, 180)                    \
  X(OnOpcode124, Record, Continue, S4atLeftoverRecordBody, 124)                    \
  X(OnOpcode111, Record, Continue, S4atLeftoverRecordBody, 111)                    \
  X(OnOpcode185, Record, Continue, S4atLeftoverRecordBody, 185)                    \
  X(OnOpcode186, Record, Continue, S4atLeftoverRecordBody, 186)                    \
  X(OnOpcode181, Record, Continue, S4atLeftoverRecordBody, 181)                    \
  X(OnOpcode187, Record, Continue, S4atLeftoverRecordBody, 187)                    \
  X(OnOpcode188, Record, Continue, S4atLeftoverRecordBody, 188)                    \
  X(OnOpcode189, Record, Continue, S4atLeftoverRecordBody, 189)                    \
  X(OnOpcode190, Record, Continue, S4atLeftoverRecordBody, 190)                    \
  X(OnOpcode191, Record, Continue, S4atLeftoverRecordBody, 191)                    \
  X(OnOpcode183, Record, Continue, S4atLeftoverRecordBody, 183)                    \
  X(OnOpcode182, Record, Continue, S4atLeftoverRecordBody, 182)                    \
  X(OnOpcode184, Record, Continue, S4atLeftoverRecordBody, 184)                    \
  X(OnOpcode7, Record, Continue, S4atLeftoverRecordBody, 7)                        \
  X(OnOpcode8, Record, Continue, S4atLeftoverRecordBody, 8)                        \
  X(OnOpcode26, Record, Continue, S4atLeftoverRecordBody, 26)                      \
  X(OnOpcode122, Record, Continue, S4atLeftoverRecordBody, 122)                    \
  X(OnOpcode192, Record, Continue, S4atLeftoverRecordBody, 192)                    \
  X(OnOpcode193, Record, Continue, S4atLeftoverRecordBody, 193)                    \
  X(OnOpcode40, Record, Continue, S4atLeftoverRecordBody, 40)                      \
  X(OnOpcode41, Record, Continue, S4atLeftoverRecordBody, 41)                      \
  X(OnOpcode69, Record, Continue, S4atLeftoverRecordBody, 69)                      \
  X(OnOpcode70, Record, Continue, S4atLeftoverRecordBody, 70)                      \
  X(OnOpcode27, Record, Continue, S4atLeftoverRecordBody, 27)                      \
  X(OnOpcode42, EntityRecord, Continue, S4atLeftoverLinkBody, 42)                  \
  X(OnOpcode43, EntityRecord, Continue, S4atLeftoverLinkBody, 43)                  \
  X(OnOpcode18, Record, Continue, S4atLeftoverRecordBody, 18)                      \
  X(OnOpcode142, Record, Continue, S4atLeftoverRecordBody, 142)                    \
  X(OnOpcode143, Record, Continue, S4atLeftoverRecordBody, 143)                    \
  X(OnOpcode153, Record, Continue, S4atLeftoverRecordBody, 153)                    \
  X(OnOpcode154, Record, Continue, S4atLeftoverRecordBody, 154)                    \
  X(OnOpcode155, Record, Continue, S4atLeftoverRecordBody, 155)                    \
  X(Unused5, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused6, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused7, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused8, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused9, Record, Continue, S4atLeftoverRecordBody)                             \
  X(Unused10, Record, Continue, S4atLeftoverRecordBody)                            \
  X(Unused11, Record, Continue, S4atLeftoverRecordBody)                            \
  X(Unused12, Record, Continue, S4atLeftoverRecordBody)                            \
  X(Unused13, Record, Continue, S4atLeftoverRecordBody)                            \
  X(OnOpcode225, Record, Continue, S4atLeftoverRecordBody, 225)                    \
  X(OnOpcode227, Record, Continue, S4atLeftoverRecordBody, 227)                    \
  X(OnOpcode228, Record, Continue, S4atLeftoverRecordBody, 228)
// clang-format on

// The component's class-table slots: the TaggedNode slots, the stream run, the state-class reset
// hook, the opcode operations above, then the record hook and the opcode veto.
struct S4atSlot {
  enum : u32 {
    kRunRecordStream = TaggedNode::kSlotCount,
    kOnStateClassReset,
#define S4AT_SLOT_NAME(name, form, after, body, ...) k##name,
    S4AT_OPCODE_OPERATIONS(S4AT_SLOT_NAME)
#undef S4AT_SLOT_NAME
    kOnRecord,
    kAcceptsOpcode,
    kCount
  };
};

// The opcodes below this one are dispatched; the rest only reach the record hook and the veto.
inline constexpr u32 kDispatchedOpcodes = 230;
// Opcode 14 is the interpreter's own: the play-state time scale and counter H.
inline constexpr u32 kTimeScaleOpcode = 14;

enum class S4atForm : u8 { None, EntityRecord, TargetRecord, NullRecord, EntityBytes3, EntityByte, Entity16, Record, EntityRun };
enum class S4atAfter : u8 { Continue, Stop, StopWithResult };

// What the interpreter does with one opcode below kDispatchedOpcodes: form None = nothing.
struct S4atOpcodeAction {
  u32 slot = 0;
  S4atForm form = S4atForm::None;
  S4atAfter after = S4atAfter::Continue;
};

namespace s4at_detail {

struct OperationSpec {
  u32 slot;
  S4atForm form;
  S4atAfter after;
  std::array<s16, 3> opcodes;
};

template <typename... Opcodes>
constexpr std::array<s16, 3> OpcodeList(Opcodes... opcodes) {
  std::array<s16, 3> list{-1, -1, -1};
  u32 i = 0;
  ((list[i++] = static_cast<s16>(opcodes)), ...);
  return list;
}

inline constexpr OperationSpec kOperations[] = {
#define S4AT_OPERATION_SPEC(name, form, after, body, ...) \
  {S4atSlot::k##name, S4atForm::form, S4atAfter::after, OpcodeList(__VA_ARGS__)},
    S4AT_OPCODE_OPERATIONS(S4AT_OPERATION_SPEC)
#undef S4AT_OPERATION_SPEC
};

constexpr std::array<S4atOpcodeAction, kDispatchedOpcodes> MakeOpcodeActions() {
  std::array<S4atOpcodeAction, kDispatchedOpcodes> actions{};
  for (const OperationSpec& op : kOperations) {
    for (s16 opcode : op.opcodes) {
      if (opcode >= 0) actions[static_cast<u32>(opcode)] = {op.slot, op.form, op.after};
    }
  }
  return actions;
}

}  // namespace s4at_detail

// The dispatch of every opcode below kDispatchedOpcodes, indexed by opcode.
inline constexpr std::array<S4atOpcodeAction, kDispatchedOpcodes> kS4atOpcodeActions = s4at_detail::MakeOpcodeActions();

}  // namespace game
