#include "game/screens/value_band.h"

#include <gtest/gtest.h>

#include "game/system/global_table.h"
#include "runtime/image/image_data.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(GlobalTableRecord[80], ValueBandTestRecords, guest::kDataSegment);

class ValueBandTest : public testing_support::ConsoleMemoryTest {
 protected:
  void TearDown() override { SetGlobalTable(0, 0); }
};

TEST_F(ValueBandTest, ValuesFallIntoFourBands) {
  SetGlobalTable(ValueBandTestRecords.address(), 80);
  struct Case {
    u32 value;
    s32 entry;
  } cases[] = {{0, 70},  {40, 70},  {41, 71},  {60, 71},         {61, 72},
               {99, 72}, {100, 73}, {250, 73}, {0xFFFFFFFF, 73}};
  for (const Case& c : cases) {
    EXPECT_EQ(SelectTableEntryByValue(c.value), GetGlobalTableEntry(c.entry)) << c.value;
  }
}

}  // namespace
}  // namespace game
