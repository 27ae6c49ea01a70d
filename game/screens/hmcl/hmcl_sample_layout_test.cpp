// The sample's screen layout holds what the HMCl elements draw, where they draw it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/framework/slots/layout_2d.h"
#include "game/screens/hmcl/hmcl_message_line.h"
#include "game/screens/hmcl/hmcl_test_support.h"
#include "game/screens/hmcl/hmcl_text_bar.h"
#include "tools/sample_screen_layout.h"

namespace game {
namespace {

class HmclSampleLayoutTest : public hmcl_testing::HmclTest {
 protected:
  void SetUp() override {
    HmclTest::SetUp();
    const std::vector<u8> file = sample_data::BuildLayoutFile(sample_data::SampleScreenLayout());
    const u32 bytes = OperatorNewArray(static_cast<u32>(file.size()));
    std::memcpy(guest::HostAddress(bytes), file.data(), file.size());
    layout_ = Layout2D::Construct(OperatorNew(sizeof(Layout2D)), 0);
    ASSERT_EQ(Layout2D::Parse(layout_, bytes, static_cast<u32>(file.size()), 0), 1u);
    BuildElementDrawList(layout_, 0, 0);
    const u32 owner = OperatorNew(sizeof(LayoutSlotOwner));
    std::memset(guest::HostAddress(owner), 0, sizeof(LayoutSlotOwner));
    guest::View<LayoutSlotOwner>(owner)->layouts[0] = layout_;
    *LayoutSlotOwnerInstance = owner;
  }
  // The group a top-level or instance element shows.
  std::vector<u32> RecordsOf(s32 element) const {
    const SlotTypeRecord* t = Ty(layout_, element);
    std::vector<u32> records;
    for (u32 i = 0; i < t->recordCount; ++i) records.push_back(t->firstRecord + i * sizeof(SlotRecord));
    return records;
  }
};

TEST_F(HmclSampleLayoutTest, TheElementsAndSlotsOfTheStripAreWhereTheGameDrawsThem) {
  EXPECT_EQ(kMessageFrameSlot, static_cast<s32>(sample_data::kSampleMessageFrameRecord));
  EXPECT_EQ(kMessageTextSlot, static_cast<s32>(sample_data::kSampleMessageTextRecord));
  EXPECT_EQ(kBarFrameFadeElement, static_cast<s32>(sample_data::kSampleHelpFrameElement));
  EXPECT_EQ(kBarFrameElement, static_cast<s32>(sample_data::kSampleHelpBarElement));
  EXPECT_EQ(kMessageLineElement, static_cast<s32>(sample_data::kSampleMessageLineElement));

  EXPECT_EQ(Ty(layout_, kMessageLineElement)->kind, kSlotKindTopGroup);
  EXPECT_EQ(RecordsOf(kMessageLineElement),
            (std::vector<u32>{RecAddress(layout_, kMessageFrameSlot), RecAddress(layout_, kMessageTextSlot)}));
  EXPECT_EQ(guest::View<SlotTypeRecord>(Rec(layout_, kMessageTextSlot)->typeRecord)->kind, kSlotKindText);
  EXPECT_EQ(Ty(layout_, kBarFrameElement)->kind, kSlotKindTopGroup);
  EXPECT_EQ(Ty(layout_, kBarFrameFadeElement)->kind, kSlotKindGroup);
  const std::vector<u32> bar = RecordsOf(kBarFrameElement);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(guest::View<SlotRecord>(bar[0])->typeIndex, kBarFrameFadeElement);
}

TEST_F(HmclSampleLayoutTest, TheMessageLineDrawsItsFrameWithTheFramesOpacity) {
  PlantTextHolder();
  PlantSubObjectOwner();
  const u32 line = OperatorNew(sizeof(HmclMessageLine));
  HmclMessageLine::Construct(line, 4, 84);
  HmclMessageLine::SetText(line, Text("Hello"), 1);
  Clear();
  guest::CallVirtual<void>(line + HmclElement::kDrawPartOffset, RegisteredObjectSecondary::kDrawSlot);
  const auto colours = Colours();
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours[0], (std::vector<s32>{51, 51, 102, 255}));
  HmclMessageLine::Destruct(line);
}

}  // namespace
}  // namespace game
