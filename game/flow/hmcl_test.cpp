#include "game/flow/hmcl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/allocation_context.h"
#include "game/core/heap_creation.h"
#include "game/core/thread_heap_scope.h"
#include "game/screens/hmcl/hmcl_list_panel.h"
#include "game/screens/hmcl/hmcl_test_support.h"
#include "game/screens/hmcl_definition_stores.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

// The component element's owner operations as they are called.
std::vector<std::string>& ElementCalls() {
  static std::vector<std::string> calls;
  return calls;
}
void HmclRecorder_Deactivate(u32) { ElementCalls().push_back("deactivate"); }
void HmclRecorder_Activate(u32) { ElementCalls().push_back("activate"); }
GUEST_FUNCTION_AUTO(HmclRecorder_Deactivate);
GUEST_FUNCTION_AUTO(HmclRecorder_Activate);
GUEST_CLASS_TABLE_DERIVED(HmclRecordingElementTable, HmclComponentElementTable, FrameworkElement::kSlotCount,
                          {{FrameworkElement::kOwnerOperationASlot, HmclRecorder_Deactivate},
                           {FrameworkElement::kOwnerOperationBSlot, HmclRecorder_Activate}});

class HmclComponentTest : public hmcl_testing::HmclTest {
 protected:
  void SetUp() override {
    HmclTest::SetUp();
    ElementCalls().clear();
  }
  void TearDown() override {
    ElementCalls().clear();
    HmclTest::TearDown();
  }
  static std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls = ElementCalls();
    ElementCalls().clear();
    return calls;
  }
  // A component whose element records its owner operations.
  u32 MakeRecordingComponent() {
    const u32 component = MakeComponent();
    C(component)->element.classTable = HmclRecordingElementTable.address();
    return component;
  }
  static s32 ListIndex(u32 component) { return HmclElementAt(List(component))->targetValue; }
  static void MakeBusy(u32 component) { HmclElementAt(List(component))->requestPending = 1; }
  // Leaves heap `heap` without room for a component.
  static void FillHeap(u32 heap) {
    ThreadHeapScope scope(heap);
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    for (u32 i = 0; i < 64; ++i) {
      GetHeapStatistics(heap, statistics);
      const u32 largest = guest::View<HeapStatistics>(statistics)->largestFreeBytes;
      if (largest < sizeof(HmclComponent)) return;
      if (AllocateHeapBlock(largest > 0x1000 ? largest - 0x800 : 0x200, 1) == 0) return;
    }
  }
};

TEST_F(HmclComponentTest, EveryAccessorIsANoOpWithoutHostNodeOrPayload) {
  const auto expectNothing = [](const char* situation) {
    SCOPED_TRACE(situation);
    EXPECT_EQ(GetHmclComponent(), 0u);
    EXPECT_EQ(GetHmclValueLayer(), 0u);
    EXPECT_EQ(GetHmclSelectionLayer(), 0u);
    EXPECT_EQ(HmclGetListWord1(), 0u);
    EXPECT_EQ(HmclGetListWord2(), 0u);
    EXPECT_EQ(HmclGetStatusWord(), 0u);
    EXPECT_EQ(HmclGetValue(), 0);
    EXPECT_EQ(HmclNotify(1), 0u);
    HmclSetValue(5);
    HmclSelect(3, 1);
    HmclSelect(3, 0);
    HmclActivate();
    HmclDeactivate();
    HmclSetElementMask(-1);
    HmclSetLayersActive(0);
    HmclAssignResource(20000, 1);
    HmclSetTextAndValue(hmcl_testing::HmclTest::Text("x"), 0);
    ForwardToHmclMember1724(0);
    HmclResetSlots();
    DestroyHmclComponent();
  };
  expectNothing("no host");
  const u32 host = PlantHost();
  expectNothing("a host without the node");
  const u32 node = OperatorNew(sizeof(TaggedNode));
  TaggedNode::Construct(node, MakeTag("HMCl"), 0);
  guest::View<TaggedNode>(node)->payload = 0;
  TaggedNode::Append(host + kComponentHostListOffset, node);
  expectNothing("a node without its payload");
  TaggedNode::Unlink(node);
}

TEST_F(HmclComponentTest, CreationMakesOneComponentAndNoneBeforeTheHost) {
  CreateHmclComponent(0, 4, 85, 19, 86, 1);
  EXPECT_EQ(GetHmclComponent(), 0u);

  const u32 component = MakeComponent();
  ASSERT_NE(component, 0u);
  EXPECT_EQ(C(component)->node.tag, MakeTag("HMCl"));
  EXPECT_NE(List(component), 0u);
  EXPECT_EQ(GetHmclValueLayer(), Bar(component));
  EXPECT_EQ(GetHmclSelectionLayer(), List(component));
  CreateHmclComponent(0, 4, 85, 19, 86, 1);
  EXPECT_EQ(GetHmclComponent(), component);
  EXPECT_EQ(guest::View<TaggedNode>(component)->next, 0u) << "no second node was appended";

  const FrameworkElement& e = C(component)->element;
  EXPECT_EQ((std::vector<u32>{e.playerMask, e.navigationMode, e.inputState}), (std::vector<u32>{0, 3, 0}));
  const FrameworkElement& aux = C(component)->aux.element;
  EXPECT_EQ((std::vector<u32>{aux.playerMask, aux.navigationMode, aux.inputState}), (std::vector<u32>{0, 3, 1}));
  EXPECT_EQ(C(component)->elementArgument, -1);
}

TEST_F(HmclComponentTest, AFailedAllocationAppendsNothingAndAComponentWithoutListWorks) {
  PlantHost();
  const u32 full = *HeapCount - 1;
  FillHeap(full);
  CreateHmclComponent(full, 4, 85, 19, 86, 1);
  EXPECT_EQ(GetHmclComponent(), 0u);
  EXPECT_EQ(guest::View<TaggedNode>(host_ + kComponentHostListOffset)->next, 0u);

  const u32 component = MakeComponent(0);
  ASSERT_NE(component, 0u);
  EXPECT_EQ(List(component), 0u);
  HmclSetValue(4);
  EXPECT_EQ(HmclGetValue(), 4);
  HmclSelect(2, 1);
  HmclDeactivate();
  Frame(3);
}

TEST_F(HmclComponentTest, NotifyAndTheStatusWordAnswerZero) {
  MakeComponent();
  EXPECT_EQ(HmclNotify(0), 0u);
  EXPECT_EQ(HmclNotify(1), 0u);
  EXPECT_EQ(HmclGetStatusWord(), 0u);
}

TEST_F(HmclComponentTest, SettingTheValueOnShowChangesNothingNotEvenTheSelection) {
  const u32 component = MakeComponent();
  HmclSetValue(50);
  EXPECT_EQ(HmclGetValue(), 50);
  HmclElement::SetValueNow(List(component), 3, 1);
  HmclSetValue(50);
  EXPECT_EQ(ListIndex(component), 3);
  HmclSetValue(52);
  EXPECT_EQ(HmclGetValue(), 52);
  EXPECT_EQ(ListIndex(component), 0) << "a new value selects entry 0";
}

TEST_F(HmclComponentTest, SelectingTheCurrentIndexStillActivatesUnlessTheElementIsActive) {
  const u32 component = MakeRecordingComponent();
  HmclSelect(0, 1);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"activate"}));
  C(component)->element.inputState = kHmclElementActive;
  HmclSelect(0, 1);
  EXPECT_TRUE(TakeCalls().empty());
  HmclSelect(0, 0);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"deactivate"}));
  EXPECT_EQ(HmclElementAt(List(component))->request, 0);
}

TEST_F(HmclComponentTest, ABusyListKeepsTheSelectionPendingUntilItsPhaseLeavesHiding) {
  const u32 component = MakeComponent();
  HmclElement::SetRequest(List(component), 1);
  ASSERT_EQ(HmclElement::IsRequestPending(List(component)), 1);
  HmclSelect(4, 0);
  EXPECT_EQ(C(component)->pendingIndex, 4);
  EXPECT_EQ(C(component)->selectionMode, kHmclSelectPending);
  EXPECT_EQ(ListIndex(component), 0);
  EXPECT_EQ(HmclElementAt(List(component))->phase, kHmclPhaseHiding);

  Frame();
  EXPECT_EQ(C(component)->selectionMode, kHmclSelectPending) << "still hiding";
  for (u32 i = 0; i < 60 && C(component)->selectionMode == kHmclSelectPending; ++i) Frame();
  EXPECT_EQ(C(component)->selectionMode, kHmclSelectNow);
  EXPECT_EQ(ListIndex(component), 4);
  EXPECT_EQ(C(component)->pendingIndex, 0);

  HmclSelect(5, 0);
  EXPECT_EQ(ListIndex(component), 5) << "an idle list selects at once";
  EXPECT_EQ(C(component)->selectionMode, kHmclSelectNow);
}

TEST_F(HmclComponentTest, TheElementMaskReachesBothElements) {
  const u32 component = MakeComponent();
  HmclSetElementMask(-1);
  EXPECT_EQ(C(component)->element.playerMask, 0xFFFFFFFFu);
  EXPECT_EQ(C(component)->aux.element.playerMask, 0xFFFFFFFFu);
  HmclSetElementMask(2);
  EXPECT_EQ(C(component)->element.playerMask, 4u);
  EXPECT_EQ(C(component)->aux.element.playerMask, 4u);
}

TEST_F(HmclComponentTest, TheLayersActiveWordsFollowTheFlag) {
  const u32 component = MakeComponent();
  HmclSetLayersActive(0);
  EXPECT_EQ(HmclElementAt(Bar(component))->drawPart.active, 0u);
  EXPECT_EQ(HmclElementAt(List(component))->drawPart.active, 0u);
  HmclSetLayersActive(1);
  EXPECT_EQ(HmclElementAt(List(component))->drawPart.active, 1u);
}

TEST_F(HmclComponentTest, TheHoldWordFollowsTheListWordsAndTheDialog) {
  const u32 component = MakeComponent();
  HmclListPanel* list = HmclListPanelAt(List(component));
  struct Case {
    s32 word1, word2;
    s32 dialog;  // -1: none, else its open word
    s32 hold;
  };
  const Case cases[] = {
      {1, 0, 0, 2}, {1, 1, 0, 2}, {1, 0, -1, 2},  // the first word holds whatever the dialog says
      {0, 1, 0, 0}, {0, 1, 1, 2}, {0, 1, -1, 2},  // the second by the dialog's open word
      {0, 0, 1, 7},                               // neither: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word1 << " " << c.word2 << " " << c.dialog);
    list->statusWords[0] = c.word1;
    list->statusWords[1] = c.word2;
    *DialogOwnerInstance = 0;
    if (c.dialog >= 0) PlantDialogOwner(static_cast<u32>(c.dialog));
    *FrameworkHoldWord = 7;
    Frame();
    EXPECT_EQ(*FrameworkHoldWord, c.hold);
  }
}

TEST_F(HmclComponentTest, WithEntryZeroSelectedTheBarStaysWantedWhateverTheListInput) {
  const u32 component = MakeComponent();
  C(component)->element.held = kHmclListInput;
  HmclElementAt(Bar(component))->request = 0;
  Frame();
  EXPECT_EQ(HmclElementAt(Bar(component))->request, 1);
  EXPECT_EQ(HmclElementAt(List(component))->request, 0);

  // The element's own poll clears the held inputs after the component's update of each frame.
  HmclElement::SetValueNow(List(component), 2, 1);
  C(component)->element.held = kHmclListInput;
  Frame();
  EXPECT_EQ(HmclElementAt(List(component))->request, 1) << "the list input shows the list";
  EXPECT_EQ(HmclElementAt(Bar(component))->request, 0);
  C(component)->element.held = 0;
  Frame();
  EXPECT_EQ(HmclElementAt(Bar(component))->request, 1);
  EXPECT_EQ(HmclElementAt(List(component))->request, 0);
}

TEST_F(HmclComponentTest, TheMessageAccessorsDriveTheMessageLine) {
  PlantSharedLayout();
  PlantStrings({{20000, "Help"}});
  const u32 component = MakeComponent();
  const HmclMessageLine* line = HmclMessageLineAt(Line(component));
  HmclAssignResource(20000, 1);
  EXPECT_EQ(std::string(line->currentText), "Help");
  EXPECT_EQ(line->entries[1].state, kTextEntryShown) << "value 1 shows at once";
  HmclSetTextAndValue(Text("Other"), 0);
  EXPECT_EQ(std::string(line->pendingText), "Other");
  ForwardToHmclMember1724(1);
  EXPECT_EQ(line->entries[1].state, kTextEntryFadingOut);
  HmclResetSlots();
  EXPECT_EQ(line->entries[0].state, kTextEntryFadingOut);
  EXPECT_EQ(std::string(line->pendingText), "");
}

TEST_F(HmclComponentTest, DestructionLeavesTheHostsListAndFreesTheDefinitionStores) {
  const u32 component = MakeComponent();
  EXPECT_NE(*HintDefinitionStoreInstance, 0u);
  EXPECT_NE(*ListDefinitionStoreInstance, 0u);
  DestroyHmclComponent();
  EXPECT_EQ(GetHmclComponent(), 0u);
  EXPECT_EQ(guest::View<TaggedNode>(host_ + kComponentHostListOffset)->next, 0u);
  EXPECT_EQ(*HintDefinitionStoreInstance, 0u);
  EXPECT_EQ(*ListDefinitionStoreInstance, 0u);
  Frame(2);  // nothing left behind in the registry runs
  (void)component;
}

}  // namespace
}  // namespace game
