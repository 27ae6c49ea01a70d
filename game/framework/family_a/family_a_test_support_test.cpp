// The planted singletons of the menu screen tests, and the checks that the sample layout and its
// trace reading say what the screen tests rely on.
#include "game/framework/family_a/family_a_test_support.h"

#include <gtest/gtest.h>

#include "runtime/cpu/class_table.h"

namespace game::family_a_testing {

namespace {

FakeRequestOwner* O(u32 owner) { return guest::View<FakeRequestOwner>(owner); }
u32 Owner_Delete(u32 owner, u32) { return owner; }
void Owner_None(u32) {}
u32 Owner_Notice(u32 owner) { return O(owner)->notice; }
void Owner_Handle(u32 owner, u32 request) {
  O(owner)->handled = O(owner)->handled + 1;
  std::vector<s32> words;
  for (u32 i = 0; i < 12; ++i) {
    O(owner)->last[i] = static_cast<s32>(guest::Load32(request + 4 * i));
    words.push_back(O(owner)->last[i]);
  }
  HandledRequests().push_back(words);
}
void Owner_Prepare(u32 owner) { O(owner)->prepared = O(owner)->prepared + 1; }

GUEST_FUNCTION_AUTO(Owner_Delete);
GUEST_FUNCTION_AUTO(Owner_None);
GUEST_FUNCTION_AUTO(Owner_Notice);
GUEST_FUNCTION_AUTO(Owner_Handle);
GUEST_FUNCTION_AUTO(Owner_Prepare);

GUEST_CLASS_TABLE(FakeRequestOwnerTable,
                  {Owner_Delete, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None,
                   Owner_None, Owner_Notice, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None,
                   Owner_None, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None, Owner_None,
                   Owner_None, Owner_None, Owner_None, Owner_None, Owner_Handle, Owner_Prepare});

u32 Zeroed(u32 size) {
  const u32 block = OperatorNew(size);
  EXPECT_NE(block, 0u) << size;
  if (block != 0) std::memset(guest::HostAddress(block), 0, size);
  return block;
}

}  // namespace

u32 FamilyAScreenTest::PlantRequestOwner(u32 notice) {
  const u32 owner = Zeroed(sizeof(FakeRequestOwner));
  O(owner)->classTable = FakeRequestOwnerTable.address();
  O(owner)->notice = notice;
  *DialogOwnerInstance = owner;
  return owner;
}

PlantedAssembler FamilyAScreenTest::PlantAssembler(u32 currentEntity) {
  PlantedAssembler p;
  p.assembler = Zeroed(sizeof(EntityAssembler));
  p.designWorkArea = Zeroed(kDesignBuildRecordOffset + sizeof(SaveSlot));
  p.primary = Zeroed(kDoubleBufferEntriesOffset + 16);
  p.secondary = Zeroed(0x20 + 11 * 100);
  p.partBuffers = Zeroed(0x20);
  SaveSlot::Clear(p.BuildRecord());
  EntityAssembler* a = guest::View<EntityAssembler>(p.assembler);
  a->ready = 1;
  a->designWorkArea = p.designWorkArea;
  a->primary = p.primary;
  a->secondary = p.secondary;
  a->partBuffers = p.partBuffers;
  a->listedIds[0] = -1;
  a->listedIds[1] = -1;
  guest::Store32(p.primary + kDoubleBufferReadyOffset, 1);
  guest::Store32(p.primary + kDoubleBufferEntriesOffset, currentEntity);
  *EntityAssemblerInstance = p.assembler;
  return p;
}

namespace {

class SampleLayoutTest : public FamilyAScreenTest {};

// Every slot of the sample layout lands on the trace where SlotAt looks for it, and a hidden slot is
// not drawn: what the screen tests read their shown and hidden slots from.
TEST_F(SampleLayoutTest, DrawsEverySlotWhereTheTraceSaysAndSkipsHiddenOnes) {
  const u32 screen = Build(sizeof(ScreenObject), guest::FunctionAddress(&ScreenObject::Construct),
                           MakeParams(1, {{ScreenCreateParams::kScreenCode, 144}}));
  Slot(0)->hidden = 1;
  Slot(714)->hidden = 1;
  const std::set<s32> drawn = DrawnSlots(screen);
  EXPECT_EQ(drawn.size(), static_cast<size_t>(kSampleSlotCount - 2));
  EXPECT_FALSE(drawn.contains(0));
  EXPECT_FALSE(drawn.contains(714));
  EXPECT_FALSE(drawn.contains(-1));
  for (s32 id : {1, 49, 50, 713, 715, 753, kSampleSlotCount - 1}) EXPECT_TRUE(drawn.contains(id)) << id;
}

TEST_F(SampleLayoutTest, EachScreenCodeDrawsTheWholeLayoutAndOtherGroupsNothing) {
  HideAllSlots();
  Slot(657)->hidden = 0;
  for (s32 code : {140, 144, 151, 152, 0, 91}) {
    const u32 screen = Build(sizeof(ScreenObject), guest::FunctionAddress(&ScreenObject::Construct),
                             MakeParams(1, {{ScreenCreateParams::kScreenCode, code}}));
    const bool group = code >= 140;
    EXPECT_EQ(DrawnSlots(screen), group ? std::set<s32>{657} : std::set<s32>{}) << code;
  }
}

TEST_F(SampleLayoutTest, PlantedSingletonsAnswerAsTheScreensExpect) {
  const PlantedAssembler a = PlantAssembler(0x1234);
  EXPECT_EQ(EntityAssembler::GetWord20(), a.designWorkArea);
  EXPECT_EQ(GetPointerPlus1856(EntityAssembler::GetWord20()), a.BuildRecord());
  EXPECT_EQ(CheckAssemblyObjectsState(), 1u);
  EXPECT_EQ(GetCurrentEntity(EntityAssembler::GetPrimary()), 0x1234u);
  a.SetPartId(29, 77);
  EXPECT_EQ(a.PartId(29), 77);

  PlantRequestOwner(1);
  EXPECT_EQ(GameOwner::HasNotice(), 1u);
  EXPECT_EQ(Ctx()->selection, 0u);
  EXPECT_EQ(Memory(27, 7), -1);
  EXPECT_EQ(Selection().words[SelectionRecord::kNavigationMode], 3);
}

}  // namespace
}  // namespace game::family_a_testing
