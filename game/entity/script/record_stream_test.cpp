#include "game/entity/script/record_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/entity/character/character_entity.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/play_state.h"
#include "game/entity/script/s4at_component.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// What the probes saw: the slot (or a hook's name) and the arguments after the component.
struct StreamCall {
  std::string what;
  std::vector<u32> args;
  bool operator==(const StreamCall&) const = default;
};
std::vector<StreamCall> g_streamCalls;
u32 g_acceptsAnswer = 1;
u32 g_op54Answer = 7;

void StreamProbe_OnRecord(u32, u32 record) { g_streamCalls.push_back({"OnRecord", {guest::Load8(record)}}); }
u32 StreamProbe_Accepts(u32, u32 opcode) {
  g_streamCalls.push_back({"Accepts", {opcode}});
  return g_acceptsAnswer;
}
u32 StreamProbe_Op1(u32, u32 record) {
  g_streamCalls.push_back({"OnOpcode1", {guest::Load8(record)}});
  return 1;
}
u32 StreamProbe_Op7(u32, u32 record) {
  g_streamCalls.push_back({"OnOpcode7", {guest::Load8(record + 1)}});
  return 1;
}
u32 StreamProbe_Op54(u32, u32) {
  g_streamCalls.push_back({"OnOpcode54", {}});
  return g_op54Answer;
}
u32 StreamProbe_Op66(u32, u32 entity, u32 record) {
  g_streamCalls.push_back({"OnOpcode66", {entity, guest::Load8(record)}});
  return 1;
}
u32 StreamProbe_Op139(u32, u32 entity, u32 b1, u32 b2, u32 b3) {
  g_streamCalls.push_back({"OnOpcode139", {entity, b1, b2, b3}});
  return 1;
}
u32 StreamProbe_Op49(u32, u32 entity, u32 operand) {
  g_streamCalls.push_back({"OnOpcode49", {entity, operand}});
  return 1;
}
u32 StreamProbe_Op100(u32, u32 target, u32) {
  g_streamCalls.push_back({"OnOpcode100", {target}});
  return 1;
}
u32 StreamProbe_Handler(u32, u32 record, u32 context) {
  std::vector<u32> args = {guest::Load8(record), context != 0 ? 1u : 0u};
  if (context != 0) {
    for (int i = 0; i < 4; ++i) args.push_back(static_cast<u32>(guest::View<StreamHandlerContext>(context)->location[i]));
  }
  g_streamCalls.push_back({"Handler", args});
  return 0;
}
GUEST_FUNCTION_AUTO(StreamProbe_OnRecord);
GUEST_FUNCTION_AUTO(StreamProbe_Accepts);
GUEST_FUNCTION_AUTO(StreamProbe_Op1);
GUEST_FUNCTION_AUTO(StreamProbe_Op7);
GUEST_FUNCTION_AUTO(StreamProbe_Op54);
GUEST_FUNCTION_AUTO(StreamProbe_Op66);
GUEST_FUNCTION_AUTO(StreamProbe_Op139);
GUEST_FUNCTION_AUTO(StreamProbe_Op49);
GUEST_FUNCTION_AUTO(StreamProbe_Op100);
GUEST_FUNCTION_AUTO(StreamProbe_Handler);

GUEST_CLASS_TABLE_DERIVED(StreamProbeS4atTable, S4atComponentTable, S4atComponent::kSlotCount,
                          {{S4atSlot::kOnRecord, StreamProbe_OnRecord},
                           {S4atSlot::kAcceptsOpcode, StreamProbe_Accepts},
                           {S4atSlot::kOnOpcode1, StreamProbe_Op1},
                           {S4atSlot::kOnOpcode7, StreamProbe_Op7},
                           {S4atSlot::kOnOpcode54, StreamProbe_Op54},
                           {S4atSlot::kOnOpcode66, StreamProbe_Op66},
                           {S4atSlot::kOnOpcode139, StreamProbe_Op139},
                           {S4atSlot::kOnOpcode49, StreamProbe_Op49},
                           {S4atSlot::kOnOpcode100, StreamProbe_Op100}});

constexpr u32 kStreamList = 0x4300'0000;
constexpr u32 kStreamMctl = 0x4300'0100;
constexpr u32 kStreamComponent = 0x4300'0200;
constexpr u32 kStreamEntity = 0x4301'0000;
constexpr u32 kStreamLocation = 0x4302'0000;
constexpr u32 kStreamLengths = 0x4303'0000;
constexpr u32 kStreamBytes = 0x4304'0000;

class RecordStreamTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    g_streamCalls.clear();
    g_acceptsAnswer = 1;
    g_op54Answer = 7;
    TaggedNode::Construct(kStreamList, MakeTag("HEAD"), 0);
    guest::View<StateObject>(kStreamEntity)->locationRef = kStreamLocation;
    const f32 location[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int i = 0; i < 4; ++i) guest::StoreF32(kStreamLocation + 4 * i, location[i]);
    MctlComponent::Construct(kStreamMctl, kStreamEntity, 0);
    TaggedNode::Append(kStreamList, kStreamMctl);
    S4atComponent::Construct(kStreamComponent, kStreamList);
    S4atAt(kStreamComponent)->node.classTable = StreamProbeS4atTable.address();
    S4atAt(kStreamComponent)->entity = 0xE0E0;
    // Lengths: 0 ends, most opcodes 2 bytes, 139 four, 49 three.
    for (u32 op = 0; op < 256; ++op) guest::Store8(kStreamLengths + op, 2);
    guest::Store8(kStreamLengths + 0xEE, 0);
    guest::Store8(kStreamLengths + 139, 4);
    guest::Store8(kStreamLengths + 49, 3);
    guest::Store8(kStreamLengths + 14, 3);
    ResetStreamHandlerTable();
  }
  static u32 Run(const std::vector<u8>& bytes, s32 filter = -1, u32 repeat = 1, s32 count = -1) {
    guest::WriteBytes(kStreamBytes, bytes.data(), bytes.size());
    return guest::CallVirtual<u32>(kStreamComponent, S4atSlot::kRunRecordStream,
                                   count < 0 ? static_cast<s32>(bytes.size()) : count, kStreamBytes, kStreamLengths,
                                   filter, repeat);
  }
  static std::vector<StreamCall> Calls() { return g_streamCalls; }
};

TEST_F(RecordStreamTest, EveryOpcodeBelow230HasOneAction) {
  for (u32 op = 0; op < kDispatchedOpcodes; ++op) {
    u32 uses = 0;
    for (const auto& operation : s4at_detail::kOperations) {
      for (s16 o : operation.opcodes) uses += o == static_cast<s16>(op) ? 1 : 0;
    }
    EXPECT_LE(uses, 1u) << op;
    EXPECT_EQ(uses == 1, kS4atOpcodeActions[op].form != S4atForm::None) << op;
  }
  EXPECT_EQ(kS4atOpcodeActions[14].form, S4atForm::None) << "the interpreter's own";
  EXPECT_EQ(kS4atOpcodeActions[74].slot, static_cast<u32>(S4atSlot::kOnOpcode67));
  EXPECT_EQ(kS4atOpcodeActions[229].slot, static_cast<u32>(S4atSlot::kOnOpcode67));
  EXPECT_EQ(kS4atOpcodeActions[46].slot, static_cast<u32>(S4atSlot::kOnOpcode44));
  EXPECT_EQ(kS4atOpcodeActions[6].form, S4atForm::None);
}

TEST_F(RecordStreamTest, RecordsAreSeenVetoedDispatchedAndStopped) {
  EXPECT_EQ(Run({0xEE, 1, 7}), 1u);
  EXPECT_TRUE(Calls().empty()) << "an end record first: nothing, not even OnRecord";

  EXPECT_EQ(Run({7, 5, 7, 6, 0xEE}, -1, 0), 1u);
  EXPECT_EQ(Calls(), (std::vector<StreamCall>{{"OnRecord", {7}}, {"Accepts", {7}}, {"OnOpcode7", {5}}}))
      << "repeat 0: one record";

  g_streamCalls.clear();
  EXPECT_EQ(Run({66, 0, 7, 9, 100, 0, 0xEE}, 7), 1u);
  EXPECT_EQ(Calls(), (std::vector<StreamCall>{{"OnRecord", {7}}, {"Accepts", {7}}, {"OnOpcode7", {9}}}))
      << "filter 7 skips the others without OnRecord";

  g_streamCalls.clear();
  EXPECT_EQ(Run({66, 0, 1, 0, 7, 0, 0xEE}), 0u);
  EXPECT_EQ(Calls(), (std::vector<StreamCall>{{"OnRecord", {66}}, {"Accepts", {66}}, {"OnOpcode66", {0xE0E0, 66}},
                                              {"OnRecord", {1}}, {"Accepts", {1}}, {"OnOpcode1", {1}}}))
      << "a stop operation ends the run with 0";

  g_streamCalls.clear();
  EXPECT_EQ(Run({54, 0, 7, 0}), 7u) << "54 answers its operation's answer";

  g_streamCalls.clear();
  EXPECT_EQ(Run({230, 0, 255, 0, 0xEE}), 1u);
  EXPECT_EQ(Calls(), (std::vector<StreamCall>{{"OnRecord", {230}}, {"Accepts", {230}}, {"OnRecord", {255}},
                                              {"Accepts", {255}}}));

  g_streamCalls.clear();
  g_acceptsAnswer = 0;
  EXPECT_EQ(Run({1, 0, 7, 0, 0xEE}), 1u);
  EXPECT_EQ(Calls(), (std::vector<StreamCall>{{"OnRecord", {1}}, {"Accepts", {1}}, {"OnRecord", {7}}, {"Accepts", {7}}}))
      << "a vetoed record is seen and skipped";
}

TEST_F(RecordStreamTest, OperandsCountsAndTheTimeScaleOpcode) {
  EXPECT_EQ(Run({139, 1, 2, 3, 49, 0x34, 0x12, 7, 0}), 0u);
  EXPECT_EQ(Calls()[2], (StreamCall{"OnOpcode139", {0xE0E0, 1, 2, 3}}));
  EXPECT_EQ(Calls()[5], (StreamCall{"OnOpcode49", {0xE0E0, 0x1234}})) << "49 stops with 0";
  EXPECT_EQ(Calls().size(), 6u);

  g_streamCalls.clear();
  EXPECT_EQ(Run({7, 1, 7, 2, 7, 3}, -1, 1, 4), 1u);
  EXPECT_EQ(Calls().size(), 6u) << "a count ending on a record ends the run there";

  g_streamCalls.clear();
  EXPECT_EQ(Run({7, 1, 139, 1}, -1, 1, 4), 1u);
  EXPECT_EQ(Calls().size(), 3u) << "a record longer than the bytes left is not dispatched";
  g_streamCalls.clear();
  EXPECT_EQ(Run({7, 1}, -1, 1, 0), 1u);
  EXPECT_TRUE(Calls().empty()) << "a count below 1 reads nothing";

  g_streamCalls.clear();
  S4atAt(kStreamComponent)->runWord = 5;
  EXPECT_EQ(Run({14, 150, 9, 0xEE}), 1u);
  EXPECT_EQ(S4atAt(kStreamComponent)->runWord, 0u);
  EXPECT_EQ(static_cast<f32>(PlayState->timeScale), 150.0f * 0.01f);
  EXPECT_EQ(PlayState->counterH, 9u);

  g_streamCalls.clear();
  EXPECT_EQ(Run({100, 0, 0xEE}), 1u);
  EXPECT_EQ(Calls()[2], (StreamCall{"OnOpcode100", {kStreamEntity}})) << "the target: the MCTL's entity";
}

TEST_F(RecordStreamTest, TheHandlerTableIsClearedAndADescriptorGetsTheTargetsLocation) {
  (*StreamHandlerTable)[3] = {1, 1, 1};
  *RecordStreamReady = 0;
  ResetStreamHandlerTable();
  EXPECT_EQ(*RecordStreamReady, 1u);
  for (const StreamHandlerDescriptor& d : *StreamHandlerTable) {
    EXPECT_EQ(d.handler, 0u);
    EXPECT_EQ(d.inUseA, 0u);
    EXPECT_EQ(d.inUseB, 0u);
  }
  (*StreamHandlerTable)[7] = {guest::FunctionAddress(&StreamProbe_Handler), 1, 1};
  EXPECT_EQ(Run({7, 0, 7, 0, 0xEE}), 0u);
  EXPECT_EQ(Calls(), (std::vector<StreamCall>{{"OnRecord", {7}}, {"Handler", {7, 1, 1, 2, 3, 4}}}));
  ResetStreamHandlerTable();
}

}  // namespace
}  // namespace game
