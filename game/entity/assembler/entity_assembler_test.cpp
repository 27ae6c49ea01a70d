#include "game/entity/assembler/entity_assembler.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/assembler/entity_presenter.h"
#include "game/entity/play_state.h"
#include "game/entity/tables/grid_table.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "game/render/display_modes.h"

namespace game {
namespace {

std::vector<u32>& Shots() {
  static std::vector<u32> shots;
  return shots;
}
u32 Camera_Delete(u32 camera, u32) { return camera; }
void Camera_None(u32) {}
void Camera_ApplyShot(u32, u32 shot) { Shots().push_back(shot); }
GUEST_FUNCTION_AUTO(Camera_Delete);
GUEST_FUNCTION_AUTO(Camera_None);
GUEST_FUNCTION_AUTO(Camera_ApplyShot);
GUEST_CLASS_TABLE(FakeCameraTable, {Camera_Delete, Camera_None, Camera_None, Camera_ApplyShot});

class EntityAssemblerTest : public family_a_testing::FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    Shots().clear();
  }
  void TearDown() override {
    *GridTableInstance = 0;
    (*EntitySlotTable)[0] = 0;
    DisplayRecordData->aspectSelector = 0;
    FamilyAScreenTest::TearDown();
  }
  EntityAssembler* A(const family_a_testing::PlantedAssembler& p) const {
    return guest::View<EntityAssembler>(p.assembler);
  }
};

TEST_F(EntityAssemblerTest, WithoutAReadyAssemblerEveryAccessorAnswersNothing) {
  *GridTableInstance = 0x4000;
  auto check = [](u32 work) {
    EXPECT_EQ(EntityAssembler::GetPrimary(), 0u);
    EXPECT_EQ(EntityAssembler::GetSecondary(), 0u);
    EXPECT_EQ(EntityAssembler::IsListedId(-1), 0u);
    EXPECT_EQ(GetRecordTableIfAssemblyReady(), 0u);
    EXPECT_EQ(CheckAssemblyObjectsState(), 0u);
    EXPECT_EQ(EntityAssembler::GetWord20(), work);
  };
  check(0);
  EXPECT_EQ(EntityAssembler::IsReady(), 0u);
  const family_a_testing::PlantedAssembler p = PlantAssembler();
  A(p)->ready = 0;
  check(p.designWorkArea);  // the assembled object is there before the assembler is ready
  A(p)->ready = 1;
  EXPECT_EQ(GetRecordTableIfAssemblyReady(), 0x4000u);
  EXPECT_EQ(EntityAssembler::GetPrimary(), p.primary);
  EXPECT_EQ(EntityAssembler::GetSecondary(), p.secondary);
}

TEST_F(EntityAssemblerTest, ListedIdsAreTestedAndCleared) {
  const family_a_testing::PlantedAssembler p = PlantAssembler();
  A(p)->listedIds[0] = 0;
  A(p)->listedIds[1] = 7;
  EXPECT_EQ(EntityAssembler::IsListedId(0), 1u);
  EXPECT_EQ(EntityAssembler::IsListedId(7), 1u);
  EXPECT_EQ(EntityAssembler::IsListedId(3), 0u);
  EntityAssembler::ClearListedIds();
  EXPECT_EQ(EntityAssembler::IsListedId(0), 0u);
  EXPECT_EQ(A(p)->listedIds[1], -1);
}

TEST_F(EntityAssemblerTest, TheObjectsAreIdleOnlyWhenNoneIsBusyAndThePrimaryIsReady) {
  const family_a_testing::PlantedAssembler p = PlantAssembler();
  struct Case {
    u32 secondaryBusy;
    u32 primaryReady;
    u32 buffersBusy;
    u32 idle;
  };
  for (const Case& c : {Case{0, 1, 0, 1}, Case{1, 1, 0, 0}, Case{0, 0, 0, 0}, Case{0, 1, 1, 0}}) {
    guest::Store32(p.secondary + kAssembledPartSetBusyOffset, c.secondaryBusy);
    guest::Store32(p.primary + kDoubleBufferReadyOffset, c.primaryReady);
    guest::Store32(p.partBuffers + kPartBufferSetBusyOffset, c.buffersBusy);
    EXPECT_EQ(CheckAssemblyObjectsState(), c.idle) << c.secondaryBusy << c.primaryReady << c.buffersBusy;
  }
}

TEST_F(EntityAssemblerTest, TheBuildRecordAndTheCurrentEntityOfTheAssembledObjects) {
  const family_a_testing::PlantedAssembler p = PlantAssembler(0x5000);
  EXPECT_EQ(GetPointerPlus1856(EntityAssembler::GetWord20()), p.designWorkArea + 1856);
  EXPECT_EQ(GetCurrentEntity(p.primary), 0x5000u);
  guest::Store32(p.primary + kDoubleBufferEntriesOffset + 8, 0x6000);
  guest::Store32(p.primary + kDoubleBufferCurrentOffset, 1);
  EXPECT_EQ(GetCurrentEntity(p.primary), 0x6000u);
  EXPECT_EQ(GetCurrentEntity(0), 0u);
  // A part record is found by its id byte.
  guest::Store8(p.secondary + 0x20 + 3 * 100 + 4, 9);
  EXPECT_EQ(FindSlotRecordById(p.secondary, 9), p.secondary + 0x20 + 300);
  EXPECT_EQ(FindSlotRecordById(p.secondary, 200), 0u);
  EXPECT_EQ(FindSlotRecordById(0, 9), 0u);
}

TEST_F(EntityAssemblerTest, ThePresenterAnswersOnlyWhileActiveAndPresentsByItsMode) {
  const family_a_testing::PlantedAssembler p = PlantAssembler(0x5000);
  (*EntitySlotTable)[0] = 0x7000;
  EXPECT_EQ(GetActiveBlock16(), 0u);
  EXPECT_EQ(GetCurrentPrimaryEntryWord(), 0u);
  const u32 presenter = OperatorNew(0x400);
  std::memset(guest::HostAddress(presenter), 0, 0x400);
  *EntityPresenterInstance = presenter;
  guest::View<EntityPresenter>(presenter)->mode = 1;
  EXPECT_EQ(GetActiveBlock16(), 0u);
  EXPECT_EQ(GetCurrentPrimaryEntryWord(), 0u);
  guest::View<EntityPresenter>(presenter)->active = 1;
  EXPECT_EQ(GetActiveBlock16(), presenter + 16);
  struct Case {
    u32 mode;
    u32 entity;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0x5000}, Case{2, 0x7000}, Case{3, 0x5000}, Case{4, 0}}) {
    guest::View<EntityPresenter>(presenter)->mode = c.mode;
    EXPECT_EQ(GetCurrentPrimaryEntryWord(), c.entity) << c.mode;
  }
  (void)p;
}

TEST_F(EntityAssemblerTest, ACameraPresetIsStoredAndItsShotAppliedFromTheDisplaysTable) {
  const u32 camera = OperatorNew(0x400);
  std::memset(guest::HostAddress(camera), 0, 0x400);
  guest::Store32(camera, FakeCameraTable.address());
  DisplayRecordData->aspectSelector = 0;
  PresenterCamera::ApplyPreset(camera, 2);
  EXPECT_EQ(guest::Load32(camera + PresenterCamera::kPresetIndexOffset), 2u);
  DisplayRecordData->aspectSelector = 1;
  PresenterCamera::ApplyPreset(camera, 1);
  EXPECT_EQ(Shots(), (std::vector<u32>{CameraPresetsA.address() + 2 * 52, CameraPresetsB.address() + 52}));
  // No camera, or an index the tables do not hold: nothing.
  PresenterCamera::ApplyPreset(0, 1);
  PresenterCamera::ApplyPreset(camera, 3);
  EXPECT_EQ(Shots().size(), 2u);
  EXPECT_EQ(guest::Load32(camera + PresenterCamera::kPresetIndexOffset), 1u);
}

}  // namespace
}  // namespace game
