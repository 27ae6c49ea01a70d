// The flow layout set: its slot queries, slot 0 filled from the set's pack, the slot builders and
// the localized names its packs are loaded under.
#include "game/flow/layout_slot_owner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/allocation.h"
#include "game/flow/component_host.h"
#include "game/flow/hmcl.h"
#include "game/framework/data/layout_data.h"
#include "game/framework/slots/layout_2d.h"
#include "game/system/archive_test_support.h"
#include "game/system/language_table.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"
#include "tools/layout_builder.h"

namespace game {
namespace {

constexpr u32 kSetHeap = 0;

class FlowLayoutSetTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    savedLanguage_ = *GameLanguageSetting;
    *GameLanguageSetting = 0;
  }
  void TearDown() override {
    DestroyFlowLayoutSet();
    *ComponentHostInstance = 0;
    *GameLanguageSetting = savedLanguage_;
    ArchiveTest::TearDown();
  }

  static u32 Set() { return *LayoutSlotOwnerInstance; }
  static LayoutSlotOwner& S() { return *guest::View<LayoutSlotOwner>(Set()); }

  // Hands the set its pack as the request service would, with `withLayout` the layout entry 7000.
  static void Deliver(bool withLayout) {
    sample_data::LayoutDescription d;
    d.types.push_back({1, 2, 0, "quad"});
    d.groups.push_back({});
    d.groups[0].resize(2);
    testing_support::PackBuilder pack;
    if (withLayout) pack.Add(kFlowLayoutKey, sample_data::BuildLayoutFile(d));
    pack.Add(9, std::vector<uint8_t>(16, 1));
    const std::vector<uint8_t> bytes = pack.Build();
    const u32 data = OperatorNewArray(static_cast<u32>(bytes.size()));
    guest::WriteBytes(data, bytes.data(), bytes.size());
    guest::View<AsyncRequest>(Set())->ownsData = 0;
    EXPECT_EQ(LayoutSlotOwner::OnLoaded(Set(), data, static_cast<u32>(bytes.size())), 0);
    OperatorDelete(data);
  }

  std::string Name(const char* base) {
    const u32 out = kWords + 0x200;
    std::memset(guest::HostAddress(out), 0xCC, 16);
    BuildLocalizedLayoutName(Text(base), out);
    return reinterpret_cast<const char*>(guest::HostAddress(out));
  }

  u32 savedLanguage_ = 0;
};

TEST_F(FlowLayoutSetTest, QueriesOutsideTheSlotsOrWithoutTheSetAnswerNothing) {
  EXPECT_EQ(IsSlotActive(0, 0), 0u);
  EXPECT_EQ(HasSlotEntries(0, 0), 0u);
  EXPECT_EQ(GetFlowLayoutSlot(0, 0), 0u);
  EXPECT_EQ(GetFlowDrawList(0), 0u);
  EXPECT_EQ(IsFlowDrawListBuilt(), 0u);
  LayoutSlotOwner::ReleaseSlot(0, 3);
  CreateFlowLayoutSet(kSetHeap);
  ASSERT_NE(Set(), 0u);
  for (u32 slot : {13u, 0xFFFFFFFFu}) {
    EXPECT_EQ(IsSlotActive(Set(), slot), 0u);
    EXPECT_EQ(HasSlotEntries(Set(), slot), 0u);
    EXPECT_EQ(GetFlowLayoutSlot(Set(), slot), 0u);
    LayoutSlotOwner::ReleaseSlot(Set(), slot);
  }
  // Made once: a second create keeps the set.
  const u32 set = Set();
  CreateFlowLayoutSet(kSetHeap);
  EXPECT_EQ(Set(), set);
}

TEST_F(FlowLayoutSetTest, SlotZeroIsReadyOnceItsPackArrivedAndBuildsItsDrawListOnce) {
  CreateFlowLayoutSet(kSetHeap);
  ASSERT_NE(Set(), 0u);
  EXPECT_EQ(S().heapIndex, kSetHeap);
  for (const LayoutSlotAuxRecord& r : S().auxRecords) EXPECT_EQ(u32{r.word}, 0u);
  const u32 layout = S().layouts[0];
  ASSERT_NE(layout, 0u);
  EXPECT_EQ(guest::View<SlotTable>(layout)->layoutData, S().companions[0]);
  // Loading: the pair exists but is not ready, and the draw list waits.
  EXPECT_EQ(HasSlotEntries(Set(), 0), 1u);
  EXPECT_EQ(IsSlotActive(Set(), 0), 0u);
  LayoutSlotOwner::FinishSlot0(Set());
  EXPECT_EQ(GetFlowDrawList(Set()), 0u);

  Deliver(true);
  EXPECT_EQ(IsSlotActive(Set(), 0), 1u);
  EXPECT_EQ(guest::View<SlotTable>(layout)->recordCount, 2);
  EXPECT_EQ(IsFlowDrawListBuilt(), 0u);
  LayoutSlotOwner::FinishSlot0(Set());
  EXPECT_NE(GetFlowDrawList(Set()), 0u);
  EXPECT_EQ(IsFlowDrawListBuilt(), 1u);
  // Built once: a later call leaves the list as it is.
  guest::View<SlotTable>(layout)->listBuilt = 7;
  LayoutSlotOwner::FinishSlot0(Set());
  EXPECT_EQ(GetFlowDrawList(Set()), 7u);
}

TEST_F(FlowLayoutSetTest, APackWithoutTheLayoutLeavesSlotZeroNeverReady) {
  CreateFlowLayoutSet(kSetHeap);
  Deliver(false);
  EXPECT_EQ(guest::View<Layout2DData>(S().companions[0])->loaded, 1u);
  EXPECT_EQ(IsSlotActive(Set(), 0), 0u);
  LayoutSlotOwner::FinishSlot0(Set());
  EXPECT_EQ(GetFlowDrawList(Set()), 0u);
}

TEST_F(FlowLayoutSetTest, ABuilderReplacesItsSlotsPairAndTiesItToSlotZeroAndTheHostsElements) {
  const u32 host = OperatorNew(sizeof(ComponentHost));
  std::memset(guest::HostAddress(host), 0, sizeof(ComponentHost));
  const u32 elements = OperatorNew(0x100);
  std::memset(guest::HostAddress(elements), 0, 0x100);
  guest::View<ComponentHost>(host)->elements = elements;
  *ComponentHostInstance = host;
  CreateFlowLayoutSet(kSetHeap);

  LayoutSlotOwner::BuildSlot3(Set());
  const u32 layout = S().layouts[3];
  const u32 data = S().companions[3];
  ASSERT_NE(layout, 0u);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(HasSlotEntries(Set(), 3), 1u);
  EXPECT_EQ(IsSlotActive(Set(), 3), 0u);
  const SlotTable& t = *guest::View<SlotTable>(layout);
  EXPECT_EQ(t.layoutData, data);
  EXPECT_EQ(t.sourceTable, S().layouts[0]);
  EXPECT_EQ(t.sourceObjects[0], elements);
  EXPECT_EQ(t.sourceObjects[1], elements);
  EXPECT_EQ(t.sourceValues[1], 2);
  EXPECT_EQ(t.sourceObjects[2], 0u);  // slot 3 binds two sources
  EXPECT_EQ(guest::View<Layout2D>(layout)->expandGroups, 0u);

  // The old pair goes before the new one is made: the new pair takes the freed blocks.
  LayoutSlotOwner::BuildSlot3(Set());
  EXPECT_EQ(S().layouts[3], layout);
  EXPECT_EQ(S().companions[3], data);

  LayoutSlotOwner::BuildSlot1(Set());
  EXPECT_EQ(guest::View<Layout2D>(S().layouts[1])->expandGroups, 1u);
  EXPECT_EQ(guest::View<SlotTable>(S().layouts[1])->sourceObjects[2], elements);

  LayoutSlotOwner::ReleaseSlot(Set(), 3);
  EXPECT_EQ(S().layouts[3], 0u);
  EXPECT_EQ(S().companions[3], 0u);
  EXPECT_EQ(HasSlotEntries(Set(), 3), 0u);
  DestroyFlowLayoutSet();
  *ComponentHostInstance = 0;
  OperatorDelete(elements);
  OperatorDelete(host);
}

TEST_F(FlowLayoutSetTest, NamesTakeTheLanguagesFolderWhenTheArchiveHoldsThemAndFallBackOtherwise) {
  const auto section = [](const char* tag) {
    return sample_data::Entry(tag, ChildKeys::kName, 0, {KeyChild("SHRD", 1, 1), KeyChild("D03", 2, 1)});
  };
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({{section("FLEN"), section("FLDE"), section("FLFR")}}), {"DATA0.ARC"}),
            0);
  struct Case {
    u32 language;
    const char* base;
    const char* name;
  };
  const Case cases[] = {
      {0, "SHRD", "FLEN/SHRD"}, {1, "SHRD", "FLEN/SHRD"},  // 0 and 1 share a folder
      {3, "D03", "FLDE/D03"},   {8, "D03", "FLDE/D03"},    // 3 and 8 too
      {2, "SHRD", "FLFR/SHRD"}, {4, "SHRD", "FLOW/SHRD"},  // no Italian pack: the shared one
      {0, "D99", "FLOW/D99"},   {9, "SHRD", "FLOW/SHRD"},  // no such language: no folder
      {0, "LONGERNAME", "FLOW/LONGER"},                    // cut at the buffer's 11 characters
  };
  for (const Case& c : cases) {
    *GameLanguageSetting = c.language;
    EXPECT_EQ(Name(c.base), c.name) << c.language << " " << c.base;
  }
}

}  // namespace
}  // namespace game
