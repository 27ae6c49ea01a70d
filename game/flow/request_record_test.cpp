// The notice: its states through opening, closing and the cool-down, and what it writes into the
// elements of layout slot 3.
#include "game/flow/request_record.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"
#include "game/flow/flow_data.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/data/layout_data.h"
#include "game/framework/slots/layout_2d.h"
#include "runtime/memory/guest_memory.h"
#include "tools/layout_builder.h"

namespace game {
namespace {

class RequestRecordTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(128, 128, 64, 64, 4);
  }
  void TearDown() override {
    DestroyRequestRecord();
    DestroyFlowLayoutSet();
    DestroyObjectRegistry();
    GameHeapTest::TearDown();
  }

  static u32 Record() { return *RequestRecordInstance; }
  static RequestRecord& R() { return *guest::View<RequestRecord>(Record()); }

  // A layout set whose slot 3 is ready: a layout of twelve quads and loaded (empty) data.
  static u32 ReadySlot3() {
    CreateFlowLayoutSet(0);
    LayoutSlotOwner* s = guest::View<LayoutSlotOwner>(*LayoutSlotOwnerInstance);
    sample_data::LayoutDescription d;
    d.types.push_back({1, 2, 0, "quad"});
    d.groups.push_back({});
    d.groups[0].resize(12);
    const std::vector<uint8_t> bytes = sample_data::BuildLayoutFile(d);
    const u32 file = OperatorNewArray(static_cast<u32>(bytes.size()));
    guest::WriteBytes(file, bytes.data(), bytes.size());
    const u32 layout = Layout2D::Construct(OperatorNew(sizeof(Layout2D)), 0);
    EXPECT_EQ(Layout2D::Parse(layout, file, static_cast<u32>(bytes.size()), 0), 1u);
    OperatorDelete(file);
    const u32 data = Layout2DData::Construct(OperatorNew(sizeof(Layout2DData)), 0, 0);
    guest::View<Layout2DData>(data)->loaded = 1;
    guest::View<SlotTable>(layout)->layoutData = data;
    s->layouts[kFlowLayoutSlot] = layout;
    s->companions[kFlowLayoutSlot] = data;
    return layout;
  }
  static SlotRecord& Slot(u32 layout, s32 index) { return *guest::View<SlotRecord>(SlotTable::RecordAt(layout, index)); }
};

TEST_F(RequestRecordTest, IsMadeOnceIdleWithTheNoNoticeRowAndItsSoundOn) {
  CreateRequestRecord(3, 81, 0);
  ASSERT_NE(Record(), 0u);
  const u32 record = Record();
  CreateRequestRecord(3, 81, 0);
  EXPECT_EQ(Record(), record);
  EXPECT_EQ(R().row, kRequestRecordNoRow);
  EXPECT_EQ(R().state, kRequestRecordIdle);
  EXPECT_EQ(R().phase, 3u);
  EXPECT_EQ(R().soundFlag, 1u);
  EXPECT_EQ(R().primary.category, 3u);
  EXPECT_EQ(R().secondary.category, 81u);
  EXPECT_EQ(RequestRecord::IsBusy(record), 0u);
  DestroyRequestRecord();
  EXPECT_EQ(Record(), 0u);
}

TEST_F(RequestRecordTest, FinishClosesAtOnceUnlessShownAndACloseCoolsDownForFourFrames) {
  CreateRequestRecord(3, 81, 0);
  const u32 record = Record();
  RequestRecord::Finish(record);  // idle: nothing
  EXPECT_EQ(R().state, kRequestRecordIdle);

  // Without slot 3 an opened notice stays in its opening.
  RequestRecord::Begin(record, 89, 1);
  EXPECT_EQ(R().state, kRequestRecordOpening);
  EXPECT_EQ(R().row, 1u);
  EXPECT_EQ(R().secondary.active, 1u);
  EXPECT_EQ(R().secondary.category, 89u);
  RequestRecord::Update(record);
  EXPECT_EQ(R().state, kRequestRecordOpening);
  EXPECT_EQ(RequestRecord::IsShown(record), 0u);

  for (u32 from : {u32{kRequestRecordOpening}, u32{kRequestRecordReady}}) {
    R().state = from;
    R().secondary.active = 1;
    R().phase = 0;
    RequestRecord::Finish(record);
    EXPECT_EQ(R().state, kRequestRecordCoolDown) << from;
    EXPECT_EQ(R().secondary.active, 0u);
    EXPECT_EQ(R().phase, 0u) << "no closing animation";
  }
  std::vector<s32> counts;
  for (int frame = 0; frame < 4; ++frame) {
    counts.push_back(R().coolDown);
    RequestRecord::Update(record);
    if (frame < 3) {
      EXPECT_EQ(R().state, kRequestRecordCoolDown);
    }
  }
  EXPECT_EQ(counts, (std::vector<s32>{0, 1, 2, 3}));
  EXPECT_EQ(R().state, kRequestRecordIdle);
  EXPECT_EQ(R().row, kRequestRecordNoRow);
  EXPECT_EQ(R().coolDown, 0);
  EXPECT_EQ(RequestRecord::IsBusy(record), 0u);
}

TEST_F(RequestRecordTest, BeginWhileShownChangesNothingAndBeginInTheCoolDownKeepsTheCount) {
  CreateRequestRecord(3, 81, 0);
  const u32 record = Record();
  R().state = kRequestRecordShown;
  R().row = 0;
  RequestRecord::Begin(record, 46, 1);
  EXPECT_EQ(R().row, 0u);
  EXPECT_EQ(R().secondary.category, 81u);
  EXPECT_EQ(RequestRecord::IsShown(record), 1u);

  R().state = kRequestRecordCoolDown;
  RequestRecord::Update(record);
  RequestRecord::Update(record);
  RequestRecord::Begin(record, 89, 1);
  EXPECT_EQ(R().state, kRequestRecordOpening);
  EXPECT_EQ(R().coolDown, 2);
  RequestRecord::Finish(record);
  RequestRecord::Update(record);
  RequestRecord::Update(record);
  EXPECT_EQ(R().state, kRequestRecordIdle) << "the next cool-down is shorter";
}

TEST_F(RequestRecordTest, SetupWaitsForSlotThreeAndOpeningFillsItsElements) {
  const u32 layout = ReadySlot3();
  CreateRequestRecord(3, 81, 0);
  const u32 record = Record();
  RequestRecord::Setup(record);
  EXPECT_EQ(GetFlowLayoutSlot(*LayoutSlotOwnerInstance, kFlowLayoutSlot), layout) << "kept, not rebuilt";
  EXPECT_EQ(R().state, kRequestRecordWaitingForLayout);
  EXPECT_EQ(IsRequestLayoutReady(), 1u);
  RequestRecord::Update(record);
  EXPECT_EQ(R().state, kRequestRecordReady);
  EXPECT_NE(guest::View<SlotTable>(layout)->listBuilt, 0u);

  Slot(layout, 5).alphaOverride = 0.5f;
  Slot(layout, 3).numberMode = 1;
  RequestRecord::Begin(record, 89, 1);
  // Row 1's opening element shows, its closing and held elements are marked.
  EXPECT_EQ(Slot(layout, 7).hidden, 0u);
  EXPECT_EQ(Slot(layout, 8).hidden, 1u);
  EXPECT_EQ(Slot(layout, 9).hidden, 1u);
  EXPECT_EQ(Slot(layout, 3).text, RequestTextRecords.address() + offsetof(RequestTextRecord, text));
  EXPECT_EQ(Slot(layout, 3).numberMode, 0u);
  EXPECT_EQ(Slot(layout, 5).alphaOverride, 0.0f);
  // Without animations the phase never ends.
  EXPECT_EQ(RequestRecord::IsPhaseDone(record), 0u);

  SetRequestElementValue(0.25f);
  SetRequestElementMark(1);
  SetRequestElementPairValue(0.75f);
  EXPECT_EQ(Slot(layout, 4).alphaOverride, 0.25f);
  EXPECT_EQ(Slot(layout, 4).hidden, 1u);
  EXPECT_EQ(Slot(layout, 5).alphaOverride, 0.75f);
  EXPECT_EQ(Slot(layout, 6).alphaOverride, 0.75f);

  // The record's end releases slot 3.
  DestroyRequestRecord();
  EXPECT_EQ(HasSlotEntries(*LayoutSlotOwnerInstance, kFlowLayoutSlot), 0u);
}

TEST_F(RequestRecordTest, TheSettersDoNothingWithoutSlotThree) {
  SetRequestElementValue(0.25f);
  SetRequestElementMark(1);
  SetRequestElementPairValue(0.75f);
  EXPECT_EQ(IsRequestLayoutReady(), 0u);
}

}  // namespace
}  // namespace game
