#include "game/framework/clients/dialog_owner.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/image/image_data.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(be<u32>[4], GameOwnerTestObject, guest::kDataSegment);

std::vector<u32> g_requests;
u32 g_prepared = 0;

u32 GameOwnerTest_Answered(u32 self) { return guest::Load32(self + 4); }
void GameOwnerTest_Handle(u32, u32 request) { g_requests.push_back(request); }
void GameOwnerTest_Prepare(u32) { ++g_prepared; }
GUEST_FUNCTION_AUTO(GameOwnerTest_Answered);
GUEST_FUNCTION_AUTO(GameOwnerTest_Handle);
GUEST_FUNCTION_AUTO(GameOwnerTest_Prepare);
GUEST_CLASS_TABLE(GameOwnerTestTable,
                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   GameOwnerTest_Answered, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, GameOwnerTest_Handle, GameOwnerTest_Prepare});

class GameOwnerTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    g_requests.clear();
    g_prepared = 0;
  }
};

TEST_F(GameOwnerTest, WithoutTheOwnerNothingIsHandedOverOrAnswered) {
  GameOwner::PrepareRequest();
  GameOwner::HandleRequest(0x1000);
  EXPECT_EQ(GameOwner::HasNotice(), 0u);
  EXPECT_EQ(g_prepared, 0u);
  EXPECT_TRUE(g_requests.empty());
}

TEST_F(GameOwnerTest, RequestsReachTheOwnersOperations) {
  (*GameOwnerTestObject)[0] = GameOwnerTestTable.address();
  *DialogOwnerInstance = GameOwnerTestObject.address();
  GameOwner::PrepareRequest();
  GameOwner::HandleRequest(0x1000);
  EXPECT_EQ(g_prepared, 1u);
  EXPECT_EQ(g_requests, std::vector<u32>{0x1000});
  EXPECT_EQ(GameOwner::HasNotice(), 0u);
  (*GameOwnerTestObject)[1] = 1;
  EXPECT_EQ(GameOwner::HasNotice(), 1u);
}

}  // namespace
}  // namespace game
