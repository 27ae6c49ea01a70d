#include "game/framework/family_h/shared_operations.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/flow/game_request.h"
#include "game/framework/family_a/screen_object.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(be<u32>[2], RequestMessageTestScreen, guest::kDataSegment);

struct Submitted {
  u32 screen;
  std::vector<s32> words;
  u32 option;
};
std::vector<Submitted> g_submitted;

void RequestMessageTest_Submit(u32 screen, u32 request, u32 option) {
  Submitted s{screen, {}, option};
  for (u32 i = 0; i < 12; ++i) s.words.push_back(static_cast<s32>(guest::Load32(request + 4 * i)));
  g_submitted.push_back(s);
}
GUEST_FUNCTION_AUTO(RequestMessageTest_Submit);

// A screen whose only operation is SubmitRequest (slot 37).
GUEST_CLASS_TABLE(RequestMessageTestTable, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RequestMessageTest_Submit});
static_assert(ScreenObject::kSubmitRequestSlot == 37);

class RequestMessageTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    g_submitted.clear();
  }
};

TEST_F(RequestMessageTest, TheScreenSubmitsADefaultRequestWithKindAndMessage) {
  (*RequestMessageTestScreen)[0] = RequestMessageTestTable.address();
  ShowRequestMessage(RequestMessageTestScreen.address(), 30532, 3, 8);
  ASSERT_EQ(g_submitted.size(), 1u);
  const Submitted& s = g_submitted[0];
  EXPECT_EQ(s.screen, RequestMessageTestScreen.address());
  EXPECT_EQ(s.option, 3u);
  EXPECT_EQ(s.words, (std::vector<s32>{8, 30532, 0, 0, 0, -1, 0, 0, 0, 180, 0, 0}));
}

}  // namespace
}  // namespace game
