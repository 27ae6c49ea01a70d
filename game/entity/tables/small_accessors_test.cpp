#include "game/entity/tables/small_accessors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(u8[4 * 20 * 3], Row20TestTable, guest::kDataSegment);
GUEST_GLOBAL(u8[32], Row20TestOutput, guest::kDataSegment);

using SmallAccessorsTest = testing_support::ConsoleMemoryTest;

TEST_F(SmallAccessorsTest, Row20EntriesUnpackWithTheirFirstByteLast) {
  const u32 table = Row20TestTable.address();
  EXPECT_EQ(GetRow20Entry(table, 0, 0), table);
  EXPECT_EQ(GetRow20Entry(table, 2, 3), table + 4 * 43);
  const u8 bytes[] = {0xFF, 0x10, 0x20, 0x30};
  std::memcpy(guest::HostAddress(GetRow20Entry(table, 1, 19)), bytes, 4);
  UnpackRow20Entry(table, Row20TestOutput.address(), 1, 19);
  const u32 expected[] = {0x10, 0x20, 0x30, 0xFF};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(guest::Load32(Row20TestOutput.address() + 4 * i), expected[i]) << i;
}

TEST_F(SmallAccessorsTest, FillFifty22WritesTwentyTwoBytes) {
  const u32 out = Row20TestOutput.address();
  std::memset(guest::HostAddress(out), 0xAA, 32);
  FillFifty22(out);
  for (u32 i = 0; i < 22; ++i) EXPECT_EQ(guest::Load8(out + i), 50u) << i;
  EXPECT_EQ(guest::Load8(out + 22), 0xAAu);
}

}  // namespace
}  // namespace game
