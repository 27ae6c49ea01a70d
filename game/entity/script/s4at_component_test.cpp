#include "game/entity/script/s4at_component.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/character/character_entity.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/play_state.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

std::vector<std::vector<u32>> g_entityRuns;
u32 S4atProbe_RunEntityRecord(u32, u32 record, u32 subject, u32 source) {
  g_entityRuns.push_back({record, subject, source});
  return 5;
}
GUEST_FUNCTION_AUTO(S4atProbe_RunEntityRecord);
GUEST_CLASS_TABLE_DERIVED(S4atProbeTable, S4atComponentTable, S4atComponent::kSlotCount,
                          {{S4atSlot::kRunEntityRecord, S4atProbe_RunEntityRecord}});

constexpr u32 kS4atList = 0x4300'0000;
constexpr u32 kS4atMctl = 0x4300'0100;
constexpr u32 kS4atChar = 0x4300'0200;
constexpr u32 kS4atObject = 0x4300'0300;
constexpr u32 kS4atEntity = 0x4301'0000;

class S4atComponentTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    g_entityRuns.clear();
    TaggedNode::Construct(kS4atList, MakeTag("HEAD"), 0);
  }
  void TearDown() override {
    for (u32 i = 0; i < kEntitySlotCount; ++i) (*EntitySlotTable)[i] = 0;
  }
};

TEST_F(S4atComponentTest, LinksComeFromTheListAtConstruction) {
  S4atComponent::Construct(kS4atObject, kS4atList);
  EXPECT_EQ(S4atAt(kS4atObject)->mctl, 0u);
  EXPECT_EQ(S4atAt(kS4atObject)->target, 0u);
  EXPECT_EQ(S4atAt(kS4atObject)->entity, 0u);
  EXPECT_EQ(S4atAt(kS4atObject)->node.tag, MakeTag("S4AT"));
  EXPECT_EQ(S4atAt(kS4atObject)->node.payload, kS4atObject);

  MctlComponent::Construct(kS4atMctl, kS4atEntity, 0);
  TaggedNode::Append(kS4atList, kS4atMctl);
  TaggedNode::Construct(kS4atChar, MakeTag("CHAR"), kS4atEntity);
  TaggedNode::Append(kS4atList, kS4atChar);
  S4atComponent::Construct(kS4atObject, kS4atList);
  EXPECT_EQ(S4atAt(kS4atObject)->mctl, kS4atMctl);
  EXPECT_EQ(S4atAt(kS4atObject)->target, kS4atEntity);
  EXPECT_EQ(S4atAt(kS4atObject)->entity, kS4atEntity);
}

TEST_F(S4atComponentTest, TheFilterModeDecidesWhichOpcodesAreAccepted) {
  S4atComponent::Construct(kS4atObject, kS4atList);
  struct Case {
    u32 mode, opcode, accepted;
  } cases[] = {{0, 255, 1}, {0, 0, 1}, {2, 1, 0}, {2, 48, 0}, {1, 48, 1}, {1, 55, 1}, {1, 47, 0}, {1, 56, 0},
               {1, 89, 1},  {1, 90, 1}, {1, 91, 0}, {1, 0, 0},  {1, 4, 1},  {1, 5, 0},  {7, 193, 1}, {7, 194, 0}};
  for (const Case& c : cases) {
    S4atAt(kS4atObject)->opcodeFilterMode = c.mode;
    EXPECT_EQ(S4atComponent::AcceptsOpcode(kS4atObject, c.opcode), c.accepted) << c.mode << " " << c.opcode;
  }
  S4atComponent::ClearFilterMode(kS4atObject);
  EXPECT_EQ(S4atAt(kS4atObject)->opcodeFilterMode, 0u);
}

TEST_F(S4atComponentTest, ForwardingPicksThePartnerTheLinkedSlotOrTheOpponent) {
  S4atComponent::Construct(kS4atObject, kS4atList);
  S4atAt(kS4atObject)->node.classTable = S4atProbeTable.address();
  EXPECT_EQ(S4atComponent::ForwardToLinkedEntity(kS4atObject, 0x100), 0u) << "no entity";
  S4atAt(kS4atObject)->entity = kS4atEntity;
  CharacterEntity* e = guest::View<CharacterEntity>(kS4atEntity);
  e->linkTableIndex = 9;
  (*EntitySlotTable)[0] = 0xAAA0;
  EXPECT_EQ(S4atComponent::ForwardToLinkedEntity(kS4atObject, 0x100), 0u);
  EXPECT_TRUE(g_entityRuns.empty()) << "no partner, index 9, no opponent: nothing runs";

  e->opponentEntity = 0xBBB0;
  EXPECT_EQ(S4atComponent::ForwardToLinkedEntity(kS4atObject, 0x100), 5u);
  e->linkTableIndex = 0;
  S4atComponent::ForwardToLinkedEntity(kS4atObject, 0x104);
  guest::View<StateObject>(kS4atEntity)->partnerEntity = 0xCCC0;
  S4atComponent::ForwardToLinkedEntity(kS4atObject, 0x108);
  S4atComponent::ForwardToEntity(kS4atObject, 0x10C);
  EXPECT_EQ(g_entityRuns, (std::vector<std::vector<u32>>{{0x100, 0xBBB0, kS4atEntity},
                                                         {0x104, 0xAAA0, kS4atEntity},
                                                         {0x108, 0xCCC0, kS4atEntity},
                                                         {0x10C, kS4atEntity, 0}}));
}

}  // namespace
}  // namespace game
