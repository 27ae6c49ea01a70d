#include "game/framework/core/framework_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/framework/core/framework_test_support.h"
#include "game/services/platform_services.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace framework_testing {
void RecordSound(u32 id, u32) { PlayedSounds().push_back(id); }
GUEST_FUNCTION_AUTO(RecordSound);
}  // namespace framework_testing

namespace {

using framework_testing::PlayedSounds;

// What the probe class's operations saw, in order.
std::vector<u32> g_calls;
u32 g_refusedHandlers = 0;  // bit k: IsInputAllowed k answers 0
u32 g_wantsNoInput = 0;
std::vector<u32> g_accepted;
std::vector<u32> g_refused;

constexpr u32 kCallOnStage = 100;  // + stage
constexpr u32 kCallStageChange = 200;
constexpr u32 kCallAction = 300;  // + action
constexpr u32 kCallNoInput = 400;
constexpr u32 kCallCursorMoved = 500;
constexpr u32 kCallDelete = 600;

constexpr u32 kProbeSize = kFrameworkObjectSize + 4;

// Pad digital controls by the numbers the element reads them with.
constexpr u32 kDigital8 = 8;    // input bit 0x4000
constexpr u32 kDigital9 = 9;    // 0x8000
constexpr u32 kDigital10 = 10;  // 0x100
constexpr u32 kDigital14 = 14;  // 0x1000
constexpr u32 kDigital15 = 15;  // 0x2000

extern guest::ClassTable ProbePrimaryTable;
extern guest::ClassTable ProbeElementTable;
extern guest::ClassTable ProbeSecondaryTable;

u32 Probe_Delete(u32 object, u32 flags) {
  g_calls.push_back(kCallDelete);
  FrameworkObject::InstallTables(object, ProbePrimaryTable.address(), ProbeElementTable.address(),
                                 ProbeSecondaryTable.address());
  FrameworkObject::DestructBases(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}
template <u32 Stage>
void Probe_OnStage(u32) {
  g_calls.push_back(kCallOnStage + Stage);
}
void Probe_OnStageChange(u32 object, u32 id) {
  g_calls.push_back(kCallStageChange);
  StagedObject::OnStageChange(object, id);
}
template <u32 K>
void Probe_Action(u32) {
  g_calls.push_back(kCallAction + K);
}
template <u32 K>
u32 Probe_Allowed(u32) {
  return (g_refusedHandlers >> K & 1) != 0 ? 0 : 1;
}
void Probe_Accepted(u32, u32 code) { g_accepted.push_back(code); }
void Probe_Refused(u32, u32 code) { g_refused.push_back(code); }
void Probe_NoInput(u32) { g_calls.push_back(kCallNoInput); }
void Probe_CursorMoved(u32) { g_calls.push_back(kCallCursorMoved); }
u32 Probe_WantsNoInput(u32) { return g_wantsNoInput; }

GUEST_FUNCTION_AUTO(Probe_Delete);
GUEST_FUNCTION_AUTO(Probe_OnStage<0>);
GUEST_FUNCTION_AUTO(Probe_OnStage<1>);
GUEST_FUNCTION_AUTO(Probe_OnStage<2>);
GUEST_FUNCTION_AUTO(Probe_OnStage<3>);
GUEST_FUNCTION_AUTO(Probe_OnStage<4>);
GUEST_FUNCTION_AUTO(Probe_OnStage<5>);
GUEST_FUNCTION_AUTO(Probe_OnStageChange);

#define E(f) BASE_ADJUSTOR(kElementOffset, f)
GUEST_CLASS_TABLE(ProbePrimaryTable,
                  {Probe_Delete, StagedObject::DispatchStateMethod, StagedObject::SetStage1, StagedObject::SetStage2,
                   nullptr, nullptr, nullptr, nullptr, nullptr, StagedObject::IsFinished, StagedObject::SetStage3,
                   StagedObject::SetStage4, nullptr, nullptr, Probe_OnStage<0>, Probe_OnStage<1>, Probe_OnStage<2>,
                   Probe_OnStage<3>, Probe_OnStage<4>, Probe_OnStage<5>, Probe_OnStageChange});
GUEST_CLASS_TABLE(ProbeElementTable,
                  {E(Probe_Delete), FrameworkElement::PollInput, FrameworkElement::DispatchInput, E(Probe_NoInput),
                   FrameworkElement::DoNothing, FrameworkElement::DoNothing, E(Probe_Accepted), E(Probe_Refused),
                   E(Probe_Action<0>), E(Probe_Action<1>), E(Probe_Action<2>), E(Probe_Action<3>),
                   E(Probe_Action<4>), E(Probe_Action<5>), E(Probe_Action<6>), E(Probe_Action<7>),
                   E(Probe_Action<8>), E(Probe_Action<9>), E(Probe_Action<10>), E(Probe_Action<11>),
                   E(Probe_CursorMoved), E(Probe_Allowed<0>), E(Probe_Allowed<1>), E(Probe_Allowed<2>),
                   E(Probe_Allowed<3>), E(Probe_Allowed<4>), E(Probe_Allowed<5>), E(Probe_Allowed<6>),
                   E(Probe_Allowed<7>), E(Probe_Allowed<8>), E(Probe_Allowed<9>), E(Probe_Allowed<10>),
                   E(Probe_Allowed<11>), E(Probe_WantsNoInput)});
#undef E
GUEST_CLASS_TABLE(ProbeSecondaryTable, {BASE_ADJUSTOR(kSecondaryOffset, Probe_Delete), FrameworkObject::Draw});

// A busy platform provider for the input-block question.
u32 g_providerBusy = 0;
u32 Provider_Busy(u32) { return g_providerBusy; }
GUEST_FUNCTION_AUTO(Provider_Busy);
GUEST_CLASS_TABLE(ProviderTable, {nullptr, nullptr, nullptr, Provider_Busy});

class FrameworkObjectTest : public framework_testing::FrameworkTest {
 protected:
  static constexpr u32 kStagedCategory = 3;
  static constexpr u32 kElementCategory = 5;
  static constexpr u32 kDrawCategory = 46;

  void SetUp() override {
    FrameworkTest::SetUp();
    g_calls.clear();
    g_accepted.clear();
    g_refused.clear();
    g_refusedHandlers = 0;
    g_wantsNoInput = 0;
    g_providerBusy = 0;
  }
  void TearDown() override {
    for (u32 object : objects_) guest::CallVirtual<u32>(object, 0, 1u);
    *GlobalInputLayer = 0;
    FrameworkTest::TearDown();
  }

  u32 NewProbe(s32 player = 0, u32 elementCategory = kElementCategory) {
    const u32 object = OperatorNew(kProbeSize);
    EXPECT_NE(object, 0u);
    FrameworkObject::ConstructBases(object, kStagedCategory, elementCategory, player, kDrawCategory);
    FrameworkObject::InstallTables(object, ProbePrimaryTable.address(), ProbeElementTable.address(),
                                   ProbeSecondaryTable.address());
    objects_.push_back(object);
    return object;
  }
  void Delete(u32 object, u32 flags = 1) {
    std::erase(objects_, object);
    guest::CallVirtual<u32>(object, 0, flags);
  }
  static StagedObject* S(u32 object) { return guest::View<StagedObject>(object); }
  static FrameworkElement* El(u32 object) { return guest::View<FrameworkElement>(object + kElementOffset); }
  static u32 Element(u32 object) { return object + kElementOffset; }

  // One registry pass of the element: its ticker's update.
  static void Tick(u32 object) { guest::CallVirtual<void>(El(object)->ticker, 1); }
  // Player p's state this frame: the masks the queries read and the four stick values.
  void Press(u32 player, u32 channelMask) {
    State(player)->pressed = State(player)->pressed | channelMask;
    State(player)->repeated = State(player)->repeated | channelMask;
    State(player)->held = State(player)->held | channelMask;
  }
  void ClearPads() {
    for (u32 p = 0; p < 4; ++p) {
      State(p)->pressed = 0;
      State(p)->repeated = 0;
      State(p)->held = 0;
      for (u32 c = 0; c < kInputChannelCapacity; ++c) State(p)->analog[c] = 0.0f;
    }
  }
  u32 InputOn(u32 object) {
    El(object)->inputState = 2;
    ClearPads();
    return object;
  }

  std::vector<u32> objects_;
};

TEST_F(FrameworkObjectTest, ConstructionRegistersTheThreeBasesAndDestructionRemovesThem) {
  const u32 object = NewProbe(0, kStagedCategory);
  const u32 ticker = El(object)->ticker;
  ASSERT_NE(ticker, 0u);
  // The staged part is registered before the element's ticker (same category: list order).
  EXPECT_EQ(UpdateList(kStagedCategory), (std::vector<u32>{object, ticker}));
  EXPECT_EQ(DrawList(kDrawCategory), (std::vector<u32>{object + kSecondaryOffset}));
  EXPECT_EQ(S(object)->stage, 0u);
  EXPECT_EQ(S(object)->closeFlag, 0u);
  EXPECT_EQ(S(object)->reserved, 1u);
  EXPECT_EQ(guest::View<ElementTicker>(ticker)->element, Element(object));

  // The first update runs OnStage0.
  guest::CallVirtual<void>(object, StagedObject::kDispatchSlot);
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallOnStage + 0}));

  // Deleting through the draw table's entry reaches the whole object.
  g_calls.clear();
  std::erase(objects_, object);
  guest::CallVirtual<u32>(object + kSecondaryOffset, 0, 1u);
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallDelete}));
  EXPECT_TRUE(UpdateList(kStagedCategory).empty());
  EXPECT_TRUE(DrawList(kDrawCategory).empty());
}

TEST_F(FrameworkObjectTest, ARegistryPassReachesTheObjectOnceAsStagedAndOnceThroughItsTicker) {
  const u32 object = NewProbe();
  El(object)->inputState = 2;
  // Port 0's A button: the pad device makes it player 0's bound action 0, the element's input 0x10.
  input_.controls[0].buttons = zix::system::kPadA;
  UpdateObjectRegistry();
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallOnStage + 0, kCallAction + 10}));
  EXPECT_EQ(g_accepted, (std::vector<u32>{0x10}));
  EXPECT_EQ(El(object)->firstPlayer[4], 0);
}

TEST_F(FrameworkObjectTest, DestructionRunsTheBasesInReverse) {
  const u32 object = NewProbe();
  const u32 ticker = El(object)->ticker;
  // Each step of the reverse order, watched in the registry.
  RegisteredObjectSecondary::Destruct(object + kSecondaryOffset);
  EXPECT_TRUE(DrawList(kDrawCategory).empty());
  EXPECT_EQ(UpdateList(kElementCategory), (std::vector<u32>{ticker}));
  EXPECT_EQ(UpdateList(kStagedCategory), (std::vector<u32>{object}));
  FrameworkElement::Destruct(Element(object));
  EXPECT_TRUE(UpdateList(kElementCategory).empty());
  EXPECT_EQ(El(object)->ticker, 0u);
  EXPECT_EQ(UpdateList(kStagedCategory), (std::vector<u32>{object}));
  StagedObject::Destruct(object);
  EXPECT_TRUE(UpdateList(kStagedCategory).empty());
  std::erase(objects_, object);
  FreeHeapBlock(object, 1);
}

TEST_F(FrameworkObjectTest, StageSettersAndTheirSounds) {
  const u32 object = NewProbe();
  guest::CallVirtual<void>(object, StagedObject::kSetStage1Slot);
  EXPECT_EQ(S(object)->stage, 1u);
  EXPECT_EQ(PlayedSounds(), (std::vector<u32>{10005}));

  PlayedSounds().clear();
  g_calls.clear();
  guest::CallVirtual<void>(object, StagedObject::kSetStage3Slot);
  EXPECT_EQ(S(object)->closeFlag, 1u);
  EXPECT_EQ(StagedObject::IsCloseFlagClear(object), 0u);
  guest::CallVirtual<void>(object, StagedObject::kSetStage4Slot);
  EXPECT_EQ(S(object)->stage, 4u);
  EXPECT_EQ(S(object)->closeFlag, 0u);
  EXPECT_EQ(PlayedSounds(), (std::vector<u32>{10006, 10006}));
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallStageChange, kCallStageChange}));

  // SetStage1 after SetStage3 keeps the close flag.
  guest::CallVirtual<void>(object, StagedObject::kSetStage3Slot);
  guest::CallVirtual<void>(object, StagedObject::kSetStage1Slot);
  EXPECT_EQ(S(object)->closeFlag, 1u);

  // The quiet setters.
  PlayedSounds().clear();
  g_calls.clear();
  StagedObject::SetStage0(object);
  EXPECT_EQ(S(object)->stage, 0u);
  guest::CallVirtual<void>(object, StagedObject::kSetStage2Slot);
  EXPECT_EQ(S(object)->stage, 2u);
  EXPECT_EQ(guest::CallVirtual<u32>(object, StagedObject::kIsFinishedSlot), 0u);
  StagedObject::SetStage5(object);
  EXPECT_EQ(guest::CallVirtual<u32>(object, StagedObject::kIsFinishedSlot), 1u);
  EXPECT_TRUE(PlayedSounds().empty());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(S(object)->closeFlag, 1u);
}

TEST_F(FrameworkObjectTest, DispatchRunsTheCurrentStageOnlyForStagesUpToFive) {
  const u32 object = NewProbe();
  for (u32 stage : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
    g_calls.clear();
    S(object)->stage = stage;
    guest::CallVirtual<void>(object, StagedObject::kDispatchSlot);
    if (stage <= 5) {
      EXPECT_EQ(g_calls, (std::vector<u32>{kCallOnStage + stage})) << stage;
    } else {
      EXPECT_TRUE(g_calls.empty()) << stage;
    }
  }
}

TEST_F(FrameworkObjectTest, DeletingWithFlagsZeroKeepsTheMemory) {
  const u32 object = NewProbe();
  guest::Store32(object + kFrameworkObjectSize, 0x5A5A5A5A);
  Delete(object, 0);
  EXPECT_TRUE(UpdateList(kStagedCategory).empty());
  // Still ours: a fresh allocation of the same size does not land on it.
  const u32 other = OperatorNew(kProbeSize);
  EXPECT_NE(other, object);
  EXPECT_EQ(guest::Load32(object + kFrameworkObjectSize), 0x5A5A5A5Au);
  FreeHeapBlock(other, 1);
  FreeHeapBlock(object, 1);
}

TEST_F(FrameworkObjectTest, AFailedTickerAllocationTouchesNoRegistry) {
  // Exhaust heap 0, then build an element in stack memory.
  std::vector<u32> blocks;
  for (u32 size = 1u << 20; size >= 8; size /= 2) {
    while (const u32 block = OperatorNew(size)) blocks.push_back(block);
  }
  guest::StackFrame frame;
  const u32 element = frame.Alloc(sizeof(FrameworkElement));
  const auto before = UpdateList(0);
  FrameworkElement::Construct(element, 0, 2);
  EXPECT_EQ(guest::View<FrameworkElement>(element)->ticker, 0u);
  EXPECT_EQ(guest::View<FrameworkElement>(element)->playerMask, 4u);
  EXPECT_EQ(UpdateList(0), before);
  FrameworkElement::Destruct(element);
  EXPECT_EQ(UpdateList(0), before);
  for (u32 block : blocks) FreeHeapBlock(block, 1);
}

TEST_F(FrameworkObjectTest, ElementDefaults) {
  const u32 object = NewProbe(-1);
  const FrameworkElement* e = El(object);
  EXPECT_EQ(e->playerMask, 0xFFFFFFFFu);
  EXPECT_EQ(e->spareA, -1);
  EXPECT_EQ(e->spareB, -1);
  EXPECT_EQ(e->navigationMode, 4u);
  EXPECT_EQ(e->directionSet, 1u);
  EXPECT_EQ(e->cueMask, 0x00FF003Fu);
  EXPECT_EQ(e->cursorA.enabled, 0u);
  EXPECT_EQ(e->inputState, 0u);
  for (u32 i = 0; i < kElementInputBits; ++i) EXPECT_EQ(e->firstPlayer[i], -1);
}

TEST_F(FrameworkObjectTest, PlayerMaskOperations) {
  const u32 element = Element(NewProbe());
  const struct {
    s32 index;
    u32 mask;
  } sets[] = {{-1, 0xFFFFFFFF}, {0, 0x1}, {3, 0x8}, {31, 0x80000000}, {32, 0}, {63, 0}, {64, 1}};
  for (const auto& c : sets) {
    FrameworkElement::SetBitMaskFromIndex(element, c.index);
    EXPECT_EQ(guest::View<FrameworkElement>(element)->playerMask, c.mask) << c.index;
  }
  guest::View<FrameworkElement>(element)->playerMask = 0x7;
  EXPECT_EQ(FrameworkElement::TestBitMaskFromIndex(element, -1), 0u);
  EXPECT_EQ(FrameworkElement::TestBitMaskFromIndex(element, 2), 1u);
  EXPECT_EQ(FrameworkElement::TestBitMaskFromIndex(element, 3), 0u);
  EXPECT_EQ(FrameworkElement::TestBitMaskFromIndex(element, 32), 0u);
  FrameworkElement::AddBitMaskFromIndex(element, 3);
  EXPECT_EQ(guest::View<FrameworkElement>(element)->playerMask, 0xFu);
  EXPECT_EQ(FrameworkElement::TestBitMaskFromIndex(element, -1), 1u);
  FrameworkElement::AddBitMaskFromIndex(element, -1);
  EXPECT_EQ(guest::View<FrameworkElement>(element)->playerMask, 0xFFFFFFFFu);
  EXPECT_EQ(FrameworkElement::TestBitMaskFromIndex(element, -1), 1u);
}

TEST_F(FrameworkObjectTest, InputFeedbackSounds) {
  const u32 element = Element(NewProbe());
  const struct {
    u32 input;
    u32 forced;
    std::vector<u32> sounds;
  } cases[] = {
      {0x1000, 0, {}},       {0x1000, 1, {}},       {0x20, 0, {10001}},   {0x10000, 0, {10003}},
      {0x800000, 0, {10003}}, {0x1, 1, {10002}},    {0x3, 0, {10000}},    {0x10, 0, {10000}},
  };
  for (const auto& c : cases) {
    PlayedSounds().clear();
    FrameworkElement::NotifyInputBitCategory(element, c.input, c.forced);
    EXPECT_EQ(PlayedSounds(), c.sounds) << std::hex << c.input << " forced " << c.forced;
  }
  guest::View<FrameworkElement>(element)->cueMask = 0xFFFFFFFF;
  for (const auto& [input, id] : std::vector<std::pair<u32, u32>>{{0x400, 10004}, {0x80000000, 10002}}) {
    PlayedSounds().clear();
    FrameworkElement::NotifyInputBitCategory(element, input, 0);
    EXPECT_EQ(PlayedSounds(), (std::vector<u32>{id}));
  }
  // No callback: nothing is called.
  *FrameworkSoundCallback = 0;
  PlayedSounds().clear();
  FrameworkElement::NotifyInputBitCategory(element, 0x20, 0);
  EXPECT_TRUE(PlayedSounds().empty());
}

TEST_F(FrameworkObjectTest, AStartingElementOnlyTurnsItsInputOn) {
  const u32 object = NewProbe();
  ClearPads();
  Press(0, 1u << kDigital14);
  El(object)->inputState = 1;
  Tick(object);
  EXPECT_EQ(El(object)->inputState, 2u);
  EXPECT_EQ(El(object)->pressed, 0u);
  EXPECT_TRUE(g_accepted.empty());
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0x1000u);
  EXPECT_EQ(g_accepted, (std::vector<u32>{0x1000}));
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallAction + 4}));
}

TEST_F(FrameworkObjectTest, PollGathersPressesHeldAndTheFirstPlayer) {
  const u32 object = InputOn(NewProbe(-1));
  Press(2, 1u << kDpadRight);
  Press(1, 1u << kDpadRight);
  Press(3, 1u << kDigital9);
  State(0)->held = 1u << kDigital10;
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0x8u | 0x8000u);
  EXPECT_EQ(El(object)->held, 0x8u | 0x8000u | 0x100u);
  EXPECT_EQ(El(object)->firstPlayer[3], 1) << "the lowest player wins";
  EXPECT_EQ(El(object)->firstPlayer[15], 3);
  EXPECT_EQ(El(object)->firstPlayer[0], -1);

  // Only the masked players are read.
  El(object)->playerMask = 0x4;
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0x8u);
  EXPECT_EQ(El(object)->firstPlayer[3], 2);
}

TEST_F(FrameworkObjectTest, DirectionsReadTheSetThatDirectionSetNames) {
  const u32 object = InputOn(NewProbe());
  State(0)->repeated = 1u << kDpadUp;  // set A only
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0x1u);
  El(object)->directionSet = 0;
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0u);
  State(0)->pressed = 1u << kDpadUp;
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0x1u);
}

TEST_F(FrameworkObjectTest, AxesFoldAcrossPlayers) {
  const u32 object = InputOn(NewProbe(-1));
  // Axis 0: positive from 17, negative from 19.
  const struct {
    f32 first;
    f32 second;
    f32 expected;
  } cases[] = {{0.6f, -0.8f, -0.8f}, {-0.8f, 0.6f, 0.6f}, {0.6f, 0.8f, 0.8f}, {-0.5f, -0.8f, -0.8f},
               {0.2f, -0.2f, 0.0f}, {0.8f, 0.6f, 0.8f}};
  for (const auto& c : cases) {
    ClearPads();
    const f32 readings[2] = {c.first, c.second};
    for (u32 p = 0; p < 2; ++p) {
      State(p)->analog[readings[p] > 0 ? 17 : 19] = readings[p] > 0 ? readings[p] : -readings[p];
    }
    Tick(object);
    EXPECT_FLOAT_EQ(El(object)->axes[0], c.expected) << c.first << " " << c.second;
    EXPECT_FLOAT_EQ(El(object)->axes[1], 0.0f);
  }
  ClearPads();
  State(0)->analog[16] = 0.5f;
  State(0)->analog[22] = 0.9f;
  Tick(object);
  EXPECT_FLOAT_EQ(El(object)->axes[1], 0.5f);
  EXPECT_FLOAT_EQ(El(object)->axes[3], -0.9f);
}

TEST_F(FrameworkObjectTest, OneHandlerAFrameInTableOrder) {
  const u32 object = InputOn(NewProbe());
  Press(0, (1u << kDigital15) | (1u << kDigital9));
  Tick(object);
  // 0x2000 (handler 7) and 0x8000 (handler 8): handler 7 comes first.
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallAction + 7}));
  EXPECT_EQ(g_accepted, (std::vector<u32>{0x2000}));
}

TEST_F(FrameworkObjectTest, HandlersEightAndNineReportTheSameCode) {
  const u32 object = InputOn(NewProbe());
  for (u32 channel : {kDigital9, kDigital8}) {
    g_accepted.clear();
    g_refused.clear();
    ClearPads();
    Press(0, 1u << channel);
    Tick(object);
    EXPECT_EQ(g_accepted, (std::vector<u32>{0x8000})) << channel;
    g_refusedHandlers = 0xFFF;
    Tick(object);
    EXPECT_EQ(g_refused, (std::vector<u32>{0x8000})) << channel;
    g_refusedHandlers = 0;
  }
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallAction + 8, kCallAction + 9}));
}

TEST_F(FrameworkObjectTest, MenuControlsAreThePlayersBoundActions) {
  const u32 object = InputOn(NewProbe());
  // Action 0 is bound to 0x40 by the default bindings: the element's menu control 0, input 0x10.
  Press(0, 0x40);
  Tick(object);
  EXPECT_EQ(El(object)->pressed & 0xF0, 0x10u);
  EXPECT_EQ(El(object)->held & 0xF0, 0x10u);
  EXPECT_EQ(El(object)->firstPlayer[4], 0);
  EXPECT_EQ(g_accepted, (std::vector<u32>{0x10}));
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallAction + 10}));
}

TEST_F(FrameworkObjectTest, WithoutAHandlerTheNoInputCallIsAsked) {
  const u32 object = InputOn(NewProbe());
  Tick(object);
  EXPECT_TRUE(g_calls.empty());
  g_wantsNoInput = 1;
  Tick(object);
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallNoInput}));
}

TEST_F(FrameworkObjectTest, FramesThatStopEarlyDispatchNothing) {
  const u32 object = InputOn(NewProbe());
  g_wantsNoInput = 1;
  // A busy platform provider.
  guest::StackFrame frame;
  const u32 services = frame.Alloc(32);
  const u32 provider = frame.Alloc(8);
  guest::Store32(provider, ProviderTable.address());
  guest::Store32(services + kPlatformServicesProviderOffset, provider);
  *PlatformServicesInstance = services;
  g_providerBusy = 1;
  Press(0, 1u << kDigital14);
  El(object)->moved = 3;
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0u);
  EXPECT_EQ(El(object)->moved, 0u);
  EXPECT_TRUE(g_calls.empty());
  g_providerBusy = 0;
  Tick(object);
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallAction + 4}));
  *PlatformServicesInstance = 0;

  // Below the global input layer.
  g_calls.clear();
  *GlobalInputLayer = 1;
  Tick(object);
  EXPECT_TRUE(g_calls.empty());
  El(object)->inputLayer = 1;
  Tick(object);
  EXPECT_EQ(g_calls, (std::vector<u32>{kCallAction + 4}));

  // Input off.
  g_calls.clear();
  El(object)->inputState = 0;
  Tick(object);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(FrameworkObjectTest, APlayerWithoutAnEntryIsSkipped) {
  // The list holds two players only; players 2 and 3 have no entry.
  Destroy();
  MakeList(2);
  const u32 object = NewProbe(-1);
  El(object)->inputState = 2;
  State(1)->pressed = 1u << kDigital14;
  Tick(object);
  EXPECT_EQ(El(object)->pressed, 0x1000u);
  EXPECT_EQ(El(object)->firstPlayer[12], 1);
}

TEST_F(FrameworkObjectTest, CursorMoves) {
  const u32 object = NewProbe();
  const u32 element = Element(object);
  struct Case {
    s32 position, count;
    u32 wrap, enabled, pressed;
    s32 expected;
    std::vector<u32> accepted, refused;
    u32 moved;
  };
  const Case cases[] = {
      // Back at 0 without wrap: refused, no move.
      {0, 5, 0, 1, 0x1, 0, {}, {0x1}, 0},
      {0, 5, 1, 1, 0x1, 4, {0x1}, {}, 0x1},
      {2, 5, 0, 1, 0x1, 1, {0x1}, {}, 0x1},
      // Forward at the end with wrap: to 0, accepted.
      {4, 5, 1, 1, 0x2, 0, {0x2}, {}, 0x2},
      {4, 5, 0, 1, 0x2, 4, {}, {0x2}, 0},
      // Back wins over forward.
      {2, 5, 0, 1, 0x3, 1, {0x1}, {}, 0x1},
      // No entries or disabled: never moves, reports nothing.
      {0, 0, 1, 1, 0x3, 0, {}, {}, 0},
      {2, 5, 1, 0, 0x3, 2, {}, {}, 0},
  };
  for (const Case& c : cases) {
    g_accepted.clear();
    g_refused.clear();
    g_calls.clear();
    FrameworkElement* e = guest::View<FrameworkElement>(element);
    e->cursorA = ElementCursor{{c.position}, {c.count}, {c.wrap}, {c.enabled}};
    e->pressed = c.pressed;
    e->moved = 0;
    FrameworkElement::MatchMaskTable(element);
    EXPECT_EQ(e->cursorA.position, c.expected) << c.position << "/" << c.count << " " << c.pressed;
    EXPECT_EQ(g_accepted, c.accepted);
    EXPECT_EQ(g_refused, c.refused);
    EXPECT_EQ(e->moved, c.moved);
    EXPECT_EQ(g_calls, c.moved != 0 ? std::vector<u32>{kCallCursorMoved} : std::vector<u32>{});
  }
}

TEST_F(FrameworkObjectTest, CursorBMovesByLeftAndRightAndTheStickRow) {
  const u32 element = Element(NewProbe());
  FrameworkElement* e = guest::View<FrameworkElement>(element);
  e->cursorA = ElementCursor{{1}, {3}, {0}, {1}};
  e->cursorB = ElementCursor{{1}, {3}, {0}, {1}};
  e->pressed = 0x8 | 0x2;
  FrameworkElement::MatchMaskTable(element);
  EXPECT_EQ(e->cursorA.position, 2);
  EXPECT_EQ(e->cursorB.position, 2);
  EXPECT_EQ(g_accepted, (std::vector<u32>{0x2, 0x8}));
  EXPECT_EQ(e->moved, 0xAu);
  // Row 4 ignores the sticks; row 6 takes them.
  e->moved = 0;
  e->pressed = 0x80000;  // left stick left
  FrameworkElement::MatchMaskTable(element);
  EXPECT_EQ(e->cursorB.position, 2);
  e->navigationMode = 6;
  FrameworkElement::MatchMaskTable(element);
  EXPECT_EQ(e->cursorB.position, 1);
  // A mode without a row moves nothing.
  e->navigationMode = 7;
  e->pressed = 0x1;
  FrameworkElement::MatchMaskTable(element);
  EXPECT_EQ(e->cursorA.position, 2);
}

}  // namespace
}  // namespace game
