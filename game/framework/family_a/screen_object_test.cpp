#include "game/framework/family_a/screen_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/flow/game_request.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "game/render/display_modes.h"
#include "game/render/render_state_block.h"

namespace game {
namespace {

using family_a_testing::FamilyAScreenTest;

// Calls of the operations a test table counts.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
void Count_CloseFailed(u32) { Calls().push_back("closeFailed"); }
void Count_CloseStep(u32) { Calls().push_back("closeStep"); }
void Count_Moved(u32, u32 direction) { Calls().push_back("moved" + std::to_string(direction)); }
void Count_Refused(u32, u32 direction) { Calls().push_back("refused" + std::to_string(direction)); }
GUEST_FUNCTION_AUTO(Count_CloseFailed);
GUEST_FUNCTION_AUTO(Count_CloseStep);
GUEST_FUNCTION_AUTO(Count_Moved);
GUEST_FUNCTION_AUTO(Count_Refused);

class ScreenObjectTest : public FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    DisplayRecordData->frameFactor = 1.0f;
    Calls().clear();
  }
  u32 Make(s32 type = 11, std::vector<std::pair<u32, s32>> words = {}) {
    words.push_back({ScreenCreateParams::kHeapIndex, static_cast<s32>(GetThreadHeapIndex())});
    words.push_back({ScreenCreateParams::kScreenCode, 144});
    return Build(sizeof(ScreenObject), guest::FunctionAddress(&ScreenObject::Construct), MakeParams(type, words));
  }
  // A copy of `table` (`slots` entries) in console memory with entries replaced.
  static u32 TableWith(const guest::ClassTable& table, const std::vector<std::pair<u32, u32>>& replaced) {
    const u32 count = table.slot_count();
    const u32 copy = OperatorNew(4 * count);
    std::memcpy(guest::HostAddress(copy), guest::HostAddress(table.address()), 4 * count);
    for (const auto& [slot, address] : replaced) guest::Store32(copy + 4 * slot, address);
    return copy;
  }
  static void Frame(u32 screen) {
    guest::CallVirtual<void>(screen + offsetof(ScreenObject, fade), 1);
    guest::CallVirtual<void>(screen, ScreenObject::kDispatchStageSlot);
  }
  static u32 Stage(u32 screen) { return guest::View<StagedObject>(screen)->stage; }
};

TEST_F(ScreenObjectTest, ConstructionSetsTheDefaultsAndCopiesTheRecordButItsRegistryWords) {
  const u32 s = Make(11, {{ScreenCreateParams::kStagedCategory, 5},
                          {ScreenCreateParams::kSecondaryCategory, 60},
                          {8, 123},
                          {ScreenCreateParams::kOpenerRow, 4},
                          {ScreenCreateParams::kPreselectId, 99},
                          {ScreenCreateParams::kElementArgumentB, 0},
                          {30, 7}});
  const ScreenObject* o = Screen(s);
  for (s32 id : o->idList) EXPECT_EQ(id, -1);
  const ListState& l = o->listState;
  EXPECT_EQ((std::vector<s32>{l.enabled, l.wrap, l.entryCount, l.rowsPerPage, l.rowInPage, l.topEntry,
                              l.upperScrollRow, l.lowerScrollRow}),
            (std::vector<s32>{1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(o->pendingRequest, kNoPendingRequest);
  EXPECT_EQ(o->stageState, kStageStateIdle);
  EXPECT_EQ(o->typeId, 11);
  EXPECT_EQ(o->closeAttempts, 0u);
  EXPECT_EQ(Stage(s), 0u);
  EXPECT_EQ(o->textBufferPtrs[9], s + offsetof(ScreenObject, textBuffers) + 9 * kScreenTextBufferSize);
  EXPECT_EQ(o->textBufferPtrs[0], s + offsetof(ScreenObject, textBuffers));
  // Words 0, 1, 3 and 8 keep the defaults; the others come from the record.
  const ScreenCreateParams& c = o->createParams;
  EXPECT_EQ((std::vector<s32>{c.Get(0), c.Get(1), c.Get(3), c.Get(8)}), (std::vector<s32>{3, 2, 51, 0}));
  EXPECT_EQ(c.Get(ScreenCreateParams::kType), 11);
  EXPECT_EQ(c.Get(ScreenCreateParams::kOpenerRow), 4);
  EXPECT_EQ(c.Get(ScreenCreateParams::kPreselectId), 99);
  EXPECT_EQ(c.Get(30), 7);
  EXPECT_EQ(c.Get(ScreenCreateParams::kScreenCode), 144);
  // The next record: defaults, with word 2 from the own one.
  const ScreenCreateParams& n = o->nextParams;
  EXPECT_EQ(n.Get(ScreenCreateParams::kElementArgumentB), 0);
  EXPECT_EQ(n.Get(ScreenCreateParams::kType), -1);
  EXPECT_EQ(n.Get(ScreenCreateParams::kLeavingBack), -1);
  EXPECT_EQ(n.Get(ScreenCreateParams::kHeapIndex), 47);
  // The record's own categories register the bases; the pulse starts its 30 steps from 0 to 1.
  EXPECT_EQ(o->base.staged.base.category, 5u);
  EXPECT_EQ(o->base.staged.base.listed, 1u);
  EXPECT_EQ(o->base.secondary.category, 60u);
  EXPECT_EQ(o->base.secondary.listed, 1u);
  const OscillatorRecord& pulse = o->pulse.array.records[0];
  EXPECT_EQ(static_cast<s32>(pulse.steps), 30);
  EXPECT_EQ(static_cast<f32>(pulse.start), 0.0f);
  EXPECT_EQ(static_cast<f32>(pulse.end), 1.0f);
  EXPECT_EQ(o->pulse.array.count, 5);
  EXPECT_EQ(o->slotTable, table_);
  for (const auto& slot : o->partTints) EXPECT_EQ(slot[0] | slot[1], 0u);
  EXPECT_EQ(o->records.task.taskState, 0u);
}

TEST_F(ScreenObjectTest, CreationRecordDefaultsAndCopyKeepWords0138) {
  const u32 a = MakeParams(-1);
  const ScreenCreateParams* p = guest::View<ScreenCreateParams>(a);
  std::vector<s32> words(p->words, p->words + kScreenCreateParamsWords);
  std::vector<s32> expected(kScreenCreateParamsWords, 0);
  expected[0] = 3, expected[1] = 2, expected[2] = -1, expected[3] = 51, expected[4] = -1, expected[5] = -1;
  expected[6] = -1, expected[42] = -1, expected[43] = 47, expected[45] = -1, expected[46] = 2;
  EXPECT_EQ(words, expected);
  const u32 b = MakeParams(-1);
  for (u32 w = 0; w < kScreenCreateParamsWords; ++w) guest::View<ScreenCreateParams>(b)->Set(w, 1000 + w);
  ScreenCreateParams::CopyFrom(a, b);
  for (u32 w = 0; w < kScreenCreateParamsWords; ++w) {
    const bool kept = w == 0 || w == 1 || w == 3 || w == 8;
    EXPECT_EQ(p->Get(w), kept ? expected[w] : static_cast<s32>(1000 + w)) << w;
  }
}

TEST_F(ScreenObjectTest, TheIdListKeepsTheFirstFiftyAndClearingStopsAtTheFirstGap) {
  const u32 s = Make();
  for (s32 i = 0; i < 51; ++i) ScreenObject::AddToIdList(s, 100 + i);
  for (s32 i = 0; i < 50; ++i) EXPECT_EQ(Screen(s)->idList[i], 100 + i);
  for (s32 i = 100; i < 151; ++i) Slot(i)->imageNode = 0xABC;
  Screen(s)->idList[3] = -1;
  ScreenObject::ClearListedSlots(s);
  for (s32 i = 100; i < 151; ++i) EXPECT_EQ(Slot(i)->imageNode, i < 103 ? 0u : 0xABCu) << i;
  // A slot the layout does not hold is skipped.
  Screen(s)->idList[0] = family_a_testing::kSampleSlotCount;
  ScreenObject::ClearListedSlots(s);
}

TEST_F(ScreenObjectTest, FadeSetUpsRunForTheirFramesPlusOne) {
  const u32 s = Make();
  struct Case {
    s32 frames;
    bool down;
    bool finishedAtOnce;
    f32 valueAtOnce;
  };
  for (const Case& c : {Case{0, true, true, 0.0f}, Case{0, false, true, 1.0f}, Case{3, true, false, 0.75f},
                        Case{3, false, false, 0.25f}}) {
    if (c.down) {
      ScreenObject::StartFadeDown(s, c.frames);
    } else {
      ScreenObject::StartFadeUp(s, c.frames);
    }
    EXPECT_EQ(ScreenObject::IsFadeDone(s), c.finishedAtOnce ? 1u : 0u) << c.frames << c.down;
    EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.value, c.valueAtOnce) << c.frames << c.down;
    EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.duration, static_cast<f32>(c.frames + 1));
  }
  // The default fades take the game's duration; the fade down also takes the input away.
  Element(s)->inputState = 2;
  ScreenObject::BeginFadeDown(s);
  EXPECT_EQ(Element(s)->inputState, 0u);
  EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.from, 1.0f);
  EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.to, 0.0f);
  EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.duration, *FamilyAFadeDuration);
  ScreenObject::BeginFadeUp(s);
  EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.value, 0.0f);
  EXPECT_FLOAT_EQ(Screen(s)->fade.parameters.to, 1.0f);
  EXPECT_EQ(ScreenObject::IsFadeDone(s), 0u);
}

// The whole life: fade up, shown with input, left forward or back, faded down, finished.
TEST_F(ScreenObjectTest, AScreenFadesInTakesInputAndFinishesAfterLeaving) {
  for (const bool forward : {true, false}) {
    const u32 s = Make();
    guest::CallVirtual<void>(s, ScreenObject::kEnterStage1Slot);
    EXPECT_EQ(Stage(s), 1u);
    EXPECT_EQ(Screen(s)->stageState, kStageStateEntering);
    const s32 frames = static_cast<s32>(*FamilyAFadeDuration);
    for (s32 i = 0; i < frames; ++i) Frame(s);
    EXPECT_EQ(Stage(s), 2u);
    EXPECT_EQ(Screen(s)->stageState, kStageStateShown);
    EXPECT_EQ(Element(s)->inputState, 1u);  // on from the next poll

    guest::CallVirtual<void>(s, forward ? ScreenObject::kEnterNextSlot : ScreenObject::kEnterPreviousSlot);
    EXPECT_EQ(Stage(s), forward ? 3u : 4u);
    EXPECT_EQ(Screen(s)->stageState, kStageStateLeaving);
    EXPECT_EQ(Element(s)->inputState, 0u);
    for (s32 i = 0; i + 1 < frames; ++i) Frame(s);
    EXPECT_EQ(guest::CallVirtual<u32>(s, ScreenObject::kIsFinishedSlot), 0u);
    Frame(s);
    EXPECT_EQ(guest::CallVirtual<u32>(s, ScreenObject::kIsFinishedSlot), 1u);
    EXPECT_EQ(guest::CallVirtual<u32>(s, ScreenObject::kWantsNextScreenSlot), forward ? 1u : 0u);
    EXPECT_EQ(Screen(s)->base.secondary.active, 0u);  // no longer drawn
  }
}

TEST_F(ScreenObjectTest, LeavingToTheHubNamesTypeOneForward) {
  const u32 s = Make();
  ScreenObject::LeaveToHub(s);
  EXPECT_EQ(Screen(s)->nextParams.Get(ScreenCreateParams::kType), 1);
  EXPECT_EQ(Screen(s)->nextParams.Get(ScreenCreateParams::kLeavingBack), 0);
  EXPECT_EQ(Stage(s), 3u);
}

TEST_F(ScreenObjectTest, ClosingCountsItsFramesAndCallsTheFailureFromTheThirdOn) {
  const u32 s = Make();
  Screen(s)->base.staged.base.classTable =
      TableWith(ScreenObjectTable, {{ScreenObject::kOnCloseFailedSlot, guest::FunctionAddress(&Count_CloseFailed)},
                                    {ScreenObject::kOnCloseStepSlot, guest::FunctionAddress(&Count_CloseStep)}});
  // Nothing while the fade runs.
  ScreenObject::StartFadeDown(s, 5);
  ScreenObject::AdvanceClose(s);
  EXPECT_TRUE(Calls().empty());
  ScreenObject::StartFadeDown(s, 0);
  for (int i = 0; i < 4; ++i) ScreenObject::AdvanceClose(s);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"closeStep", "closeStep", "closeStep", "closeFailed", "closeStep",
                                               "closeFailed"}));
  EXPECT_EQ(Screen(s)->closeAttempts, 4u);
}

TEST_F(ScreenObjectTest, TheFrameStepTakesInputWhileFadingAndGivesItWhenNothingHoldsTheScreen) {
  const u32 s = Make();
  struct Case {
    bool fading;
    u32 inputBefore;
    s32 hold;
    u32 inputAfter;
  };
  const s32 savedLayer = *GlobalInputLayer;
  for (const Case& c : {Case{true, 2, 0, 0}, Case{true, 1, 0, 0}, Case{false, 2, 0, 2}, Case{false, 0, 0, 1},
                        Case{false, 0, 1, 0}, Case{false, 1, 0, 1}}) {
    ScreenObject::StartFadeUp(s, c.fading ? 5 : 0);
    Element(s)->inputState = c.inputBefore;
    *GlobalInputLayer = c.hold;
    ScreenObject::StepFrame(s);
    EXPECT_EQ(Element(s)->inputState, c.inputAfter) << c.fading << c.inputBefore << c.hold;
  }
  *GlobalInputLayer = savedLayer;
}

TEST_F(ScreenObjectTest, TheSelectedRowsPulseRestartsAfterAListMoveOnly) {
  const u32 s = Make();
  OscillatorRecord& r = Screen(s)->pulse.array.records[0];
  for (const u32 moved : {0u, 4u, 1u, 2u}) {
    r.current = 0.125f;
    Element(s)->moved = moved;
    guest::CallVirtual<void>(s + kElementOffset, ScreenObject::kStepPulseSlot);
    EXPECT_EQ(static_cast<f32>(r.current) != 0.125f, (moved & 3) != 0) << moved;
  }
}

TEST_F(ScreenObjectTest, RequestsGoOneAtATimeAndNeedTheOwner) {
  const u32 s = Make();
  const u32 request = OperatorNew(sizeof(GameRequest));
  InitRequestRecord(request);
  guest::View<GameRequest>(request)->words[0] = 2;
  guest::View<GameRequest>(request)->words[1] = 30184;
  // Without an owner the request is refused but stays pending.
  EXPECT_EQ(ScreenObject::PostGameRequest(s, request, 7), 0u);
  EXPECT_EQ(Screen(s)->pendingRequest, 7);
  PlantRequestOwner();
  EXPECT_EQ(ScreenObject::PostGameRequest(s, request, 8), 0u);
  EXPECT_EQ(Owner()->handled, 0u);
  ScreenObject::ClearPendingRequest(s);
  EXPECT_EQ(ScreenObject::PostGameRequest(s, request, 8), 1u);
  EXPECT_EQ(Screen(s)->pendingRequest, 8);
  EXPECT_EQ(Owner()->prepared, 1u);
  ASSERT_EQ(family_a_testing::HandledRequests().size(), 1u);
  EXPECT_EQ(family_a_testing::HandledRequests()[0],
            (std::vector<s32>{2, 30184, 0, 0, 0, -1, 0, 0, 0, 180, 0, 0}));
  EXPECT_EQ(ScreenObject::PostGameRequest(s, request, 9), 0u);
  EXPECT_EQ(Owner()->handled, 1u);
}

TEST_F(ScreenObjectTest, MessagesAreHandedToTheOwnerEachTimeWithoutAPendingRequest) {
  const u32 s = Make();
  guest::CallVirtual<void>(s, ScreenObject::kShowMessageSlot, 30184u, 0u, 8u);  // no owner: nothing
  PlantRequestOwner();
  guest::CallVirtual<void>(s, ScreenObject::kShowMessageSlot, 30184u, 0u, 8u);
  guest::CallVirtual<void>(s, ScreenObject::kShowMessageSlot, 30185u, 1u, 8u);
  EXPECT_EQ(family_a_testing::HandledRequests(),
            (std::vector<std::vector<s32>>{{8, 30184, 0, 0, 0, -1, 0, 0, 0, 180, 0, 0},
                                           {8, 30185, 0, 0, 0, -1, 0, 0, 0, 180, 0, 0}}));
  EXPECT_EQ(Owner()->prepared, 2u);
  EXPECT_EQ(Screen(s)->pendingRequest, kNoPendingRequest);
}

TEST_F(ScreenObjectTest, TheCategoryNameTableAnswersElevenEntries) {
  EXPECT_EQ(GetPointerTable11Entry(0), static_cast<u32>((*PointerTable11)[0]));
  EXPECT_EQ(GetPointerTable11Entry(10), static_cast<u32>((*PointerTable11)[10]));
  EXPECT_EQ(GetPointerTable11Entry(11), 0u);
  EXPECT_EQ(GetPointerTable11Entry(-1), 0u);
}

TEST_F(ScreenObjectTest, SaveSlotEntriesAreReadFromTheActiveSlotAndEntryZeroIsNotAnItem) {
  const u32 s = Make();
  Ctx()->selection = 3;
  SaveSlot* slot = guest::View<SaveSlot>(GetSaveDataSlot(3));
  SaveSlot::Clear(GetSaveDataSlot(3));
  slot->entries[0].itemId = 41;
  slot->entries[5].itemId = 42;
  EXPECT_EQ(ScreenObject::GetActiveSaveSlot(s), 3u);
  EXPECT_EQ(ScreenObject::GetSlotEntry(s, 5), 42u);
  EXPECT_EQ(ScreenObject::GetSlotEntry(s, 11), 0xFFFFu);
  EXPECT_EQ(ScreenObject::IsInSlotEntries(s, 42), 1u);
  EXPECT_EQ(ScreenObject::IsInSlotEntries(s, 41), 0u);
}

TEST_F(ScreenObjectTest, SlotValuesAndPressedButtonsAreWrittenAndRestored) {
  const u32 s = Make();
  ScreenObject::SetSlotValue(s, 710, 42);
  EXPECT_EQ(Slot(710)->numberValue, 42);
  EXPECT_EQ(Slot(710)->numberMode, 1u);
  ScreenObject::SetSlotValue(s, family_a_testing::kSampleSlotCount + 5, 1);  // beyond the layout: nothing
  Element(s)->pressed = 0x4;
  ScreenObject::PressButtons(s, 0x10, 1);
  EXPECT_EQ(Element(s)->pressed, 0x4u);
}

TEST_F(ScreenObjectTest, PartTintsAreNamedAndReleasedAndAMissingOneIsSkipped) {
  const u32 s = Make();
  ScreenObject::CreatePartTints(s);
  for (u32 i = 0; i < kPartTintSlots; ++i) {
    for (u32 j = 0; j < kPartTintsPerSlot; ++j) {
      const u32 record = Screen(s)->partTints[i][j];
      ASSERT_NE(record, 0u);
      EXPECT_STREQ(guest::View<PartTintRecord>(record)->subMeshName, j == 0 ? "body" : "trim");
    }
  }
  ScreenObject::ReleasePartTints(s);
  for (const auto& slot : Screen(s)->partTints) EXPECT_EQ(slot[0] | slot[1], 0u);

  // With the family's heap full no record can be made: the screen goes on without them.
  std::vector<u32> filler;
  for (u32 size = 1u << 20; size >= 16; size /= 2) {
    while (const u32 block = AllocateHeapBlock(size, 0)) filler.push_back(block);
  }
  ScreenObject::CreatePartTints(s);
  for (const auto& slot : Screen(s)->partTints) EXPECT_EQ(slot[0] | slot[1], 0u);
  ScreenObject::ReleasePartTints(s);
  for (u32 block : filler) FreeHeapBlock(block, 0);
}

TEST_F(ScreenObjectTest, TheLayerIsDrawnAtTheFadesOpacityUnlessFadedOutOrASaveDialogRuns) {
  const u32 s = Make();
  HideAllSlots();
  Slot(5)->hidden = 0;
  const u32 r = *RenderStateBlockInstance;
  ASSERT_NE(r, 0u);
  SetRenderState6(r, 1);
  SetRenderState7(r, 1);
  struct Case {
    f32 opacity;
    u32 taskState;
    size_t quads;
  };
  for (const Case& c : {Case{0.0f, 0, 0}, Case{0.5f, 0, 1}, Case{1.0f, 0, 1}, Case{1.0f, kSaveTaskStateDialog, 0}}) {
    Clear();
    Screen(s)->fade.parameters.value = c.opacity;
    Screen(s)->records.task.taskState = c.taskState;
    guest::CallVirtual<void>(s + kSecondaryOffset, 1);
    EXPECT_EQ(ReplayQuads().size(), c.quads) << c.opacity << " " << c.taskState;
    if (c.quads != 0) {
      EXPECT_EQ(static_cast<f32>(Type(144)->alphaScale), c.opacity);
    }
    EXPECT_EQ(GetRenderState6(r), 1u);
    EXPECT_EQ(GetRenderState7(r), 1u);
  }
}

TEST_F(ScreenObjectTest, DeletingThroughEitherLaterTableFreesTheWholeScreen) {
  for (const u32 offset : {kElementOffset, kSecondaryOffset}) {
    const u32 s = Make();
    Forget(s);
    EXPECT_EQ(guest::CallVirtual<u32>(s + offset, 0, 1u), s) << offset;
  }
}


// ---------------------------------------------------------------------------------------------
// The list cursor.

class ListCursorTest : public ScreenObjectTest {
 protected:
  void SetUp() override {
    ScreenObjectTest::SetUp();
    s_ = Make();
    Element(s_)->classTable =
        TableWith(ScreenObjectElementTable, {{ScreenObject::kListMovedSlot, guest::FunctionAddress(&Count_Moved)},
                                             {ScreenObject::kListRefusedSlot, guest::FunctionAddress(&Count_Refused)}});
  }
  void SetUpList(std::vector<s32> w) {
    ListState l{{w[0]}, {w[1]}, {w[2]}, {w[3]}, {w[4]}, {w[5]}, {w[6]}, {w[7]}};
    ScreenObject::SetUpList(s_, l);
  }
  std::vector<s32> State() const {
    const ListState& l = Screen(s_)->listState;
    return {l.enabled, l.wrap, l.entryCount, l.rowsPerPage, l.rowInPage, l.topEntry, l.upperScrollRow, l.lowerScrollRow};
  }
  s32 Row() const { return Screen(s_)->listState.rowInPage; }
  s32 Top() const { return Screen(s_)->listState.topEntry; }
  u32 s_ = 0;
};

TEST_F(ListCursorTest, SingleStepsScrollWrapOrAreRefused) {
  struct Case {
    std::vector<s32> state;
    bool up;
    s32 row;
    s32 top;
    u32 moved;  // listMoveFlags afterwards
    std::string call;
  };
  const Case cases[] = {
      {{1, 1, 20, 8, 5, 0, 2, 5}, false, 5, 1, 2, "moved2"},     // scrolls
      {{1, 1, 20, 8, 3, 0, 2, 5}, false, 4, 0, 2, "moved2"},     // moves within the page
      {{1, 1, 20, 8, 7, 12, 2, 5}, false, 0, 0, 2, "moved2"},    // wraps to the first entry
      {{1, 0, 20, 8, 7, 12, 2, 5}, false, 7, 12, 0, "refused2"}, // stays on the last
      {{1, 1, 20, 8, 0, 0, 2, 5}, true, 7, 12, 1, "moved1"},     // wraps to the last entry
      {{1, 0, 20, 8, 0, 0, 2, 5}, true, 0, 0, 0, "refused1"},    // stays on the first
      {{1, 1, 20, 8, 2, 4, 2, 5}, true, 2, 3, 1, "moved1"},      // scrolls up
      {{1, 1, 20, 8, 1, 0, 2, 5}, true, 0, 0, 1, "moved1"},      // moves within the first page
      {{1, 0, 3, 8, 2, 0, 2, 5}, false, 2, 0, 2, "moved2"},      // a short list: reported as a move
      {{1, 1, 3, 8, 2, 0, 2, 5}, false, 0, 0, 2, "moved2"},      // a short list wraps
  };
  for (const Case& c : cases) {
    Calls().clear();
    SetUpList(c.state);
    Element(s_)->moved = 0;
    ScreenObject::StepList(s_, c.up ? 1 : 0, c.up ? 0 : 1, 0, 0, 1);
    const std::string label = ::testing::PrintToString(c.state) + (c.up ? " up" : " down");
    EXPECT_EQ(Row(), c.row) << label;
    EXPECT_EQ(Top(), c.top) << label;
    EXPECT_EQ(Element(s_)->moved, c.moved) << label;
    EXPECT_EQ(Calls(), std::vector<std::string>{c.call}) << label;
  }
}

TEST_F(ListCursorTest, StepsWithoutNotifyMoveSilentlyAndADisabledOrEmptyListIgnoresAll) {
  SetUpList({1, 1, 20, 8, 5, 0, 2, 5});
  ScreenObject::StepList(s_, 0, 1, 0, 0, 0);
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(Top(), 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Element(s_)->moved, 0u);
  for (const auto& state : {std::vector<s32>{0, 1, 20, 8, 3, 0, 2, 5}, std::vector<s32>{1, 1, 0, 8, 0, 0, 2, 5}}) {
    SetUpList(state);
    const std::vector<s32> before = State();
    for (int k = 0; k < 4; ++k) ScreenObject::StepList(s_, k == 0, k == 1, k == 2, k == 3, 1);
    EXPECT_EQ(State(), before);
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Element(s_)->moved, 0u);
}

TEST_F(ListCursorTest, SettingUpClampsTheStateToTheList) {
  struct Case {
    std::vector<s32> in;
    std::vector<s32> out;
  };
  for (const Case& c : {Case{{1, 1, 3, 8, 6, 5, 2, 5}, {1, 1, 3, 3, 2, 0, 2, 5}},
                        Case{{1, 1, 20, 8, 3, 18, 2, 5}, {1, 1, 20, 8, 3, 12, 2, 5}},
                        Case{{1, 1, 20, 8, -2, 4, 2, 5}, {1, 1, 20, 8, 0, 2, 2, 5}},
                        Case{{1, 1, 0, 8, 4, 4, 2, 5}, {1, 1, 0, 0, 0, 0, 2, 5}},
                        Case{{1, 1, 20, 8, 5, 7, 2, 5}, {1, 1, 20, 8, 5, 7, 2, 5}}}) {
    SetUpList(c.in);
    EXPECT_EQ(State(), c.out) << ::testing::PrintToString(c.in);
  }
}

TEST_F(ListCursorTest, APageDownNotifiesOnlyItsLastStepAndAPageUpComesBack) {
  SetUpList({1, 1, 20, 8, 2, 0, 2, 5});
  Element(s_)->moved = 0;
  ScreenObject::StepList(s_, 0, 0, 0, 1, 1);
  EXPECT_EQ(Top(), 5);
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(Calls(), std::vector<std::string>{"moved2"});
  Calls().clear();
  ScreenObject::StepList(s_, 0, 0, 1, 0, 1);
  EXPECT_EQ(ScreenObject::ListIndex(s_), 2);
  EXPECT_EQ(Calls(), std::vector<std::string>{"moved1"});
}

TEST_F(ListCursorTest, PagesStopAtTheEndsOfTheList) {
  struct Case {
    std::vector<s32> state;
    bool down;
    s32 index;
  };
  for (const Case& c : {Case{{1, 1, 20, 8, 5, 10, 2, 5}, true, 19}, Case{{1, 1, 20, 8, 7, 12, 2, 5}, true, 19},
                        Case{{1, 1, 20, 8, 3, 0, 2, 5}, false, 0}, Case{{1, 1, 20, 8, 0, 0, 2, 5}, false, 0},
                        Case{{1, 1, 5, 8, 1, 0, 2, 5}, true, 4}}) {
    SetUpList(c.state);
    ScreenObject::StepList(s_, 0, 0, c.down ? 0 : 1, c.down ? 1 : 0, 1);
    const ListState& l = Screen(s_)->listState;
    EXPECT_EQ(ScreenObject::ListIndex(s_), c.index) << ::testing::PrintToString(c.state);
    EXPECT_GE(l.rowInPage, 0);
    EXPECT_LT(l.rowInPage, std::max<s32>(l.rowsPerPage, 1));
    EXPECT_GE(l.topEntry, 0);
    EXPECT_LE(l.topEntry + l.rowsPerPage, l.entryCount);
  }
}

TEST_F(ListCursorTest, DirectionButtonsOfTheElementsLayoutStepAndPage) {
  SetUpList({1, 1, 20, 8, 2, 0, 2, 5});
  const auto& row = (*NavigationTable)[Element(s_)->navigationMode];
  struct Case {
    u32 mask;
    s32 index;
  };
  // Down, down, page down, up, page up.
  for (const Case& c : {Case{row[2], 3}, Case{row[2], 4}, Case{row[1], 12}, Case{row[0], 11}, Case{row[3], 3}}) {
    Element(s_)->pressed = c.mask;
    guest::CallVirtual<void>(s_ + kElementOffset, ScreenObject::kListInputSlot);
    EXPECT_EQ(ScreenObject::ListIndex(s_), c.index) << c.mask;
  }
}

}  // namespace
}  // namespace game
