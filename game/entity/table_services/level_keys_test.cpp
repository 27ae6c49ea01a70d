#include "game/entity/table_services/ten_level_table.h"

#include <gtest/gtest.h>

#include "game/entity/assembler/entity_assembler.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

// A secondary object: eleven 100-byte part records from +0x20, each with its id byte at +4.
GUEST_GLOBAL(u8[0x20 + 11 * 100], LevelKeysTestSecondary, guest::kDataSegment);
GUEST_GLOBAL(be<u32>[11], LevelKeysTestKeys, guest::kDataSegment);

class LevelKeysTest : public testing_support::ConsoleMemoryTest {};

TEST_F(LevelKeysTest, KeysComeFromThePartRecordsByIdAndKeepTheirOldValueOtherwise) {
  const u32 secondary = LevelKeysTestSecondary.address();
  // Records 0..9 carry ids 10 down to 1, so record r holds column 10 - r; column 4 has none.
  for (u32 r = 0; r < 11; ++r) {
    const u32 record = secondary + 0x20 + r * 100;
    const u32 id = r < 10 ? 10 - r : 0;
    guest::Store8(record + 4, static_cast<u8>(id == 4 ? 99 : id));
    guest::Store16(record, static_cast<u16>(0x8000 + id));
  }
  for (auto& k : *LevelKeysTestKeys) k = 0xFFFFFFFF;
  EXPECT_EQ(CollectTenRecordValues(0, LevelKeysTestKeys.address(), secondary), 1u);
  EXPECT_EQ((*LevelKeysTestKeys)[0], 0xFFFFFFFFu);  // word 0 is left as it was
  for (u32 c = 1; c <= 10; ++c) {
    EXPECT_EQ((*LevelKeysTestKeys)[c], c == 4 ? 0xFFFFFFFFu : 0x8000u + c) << c;  // zero-extended
  }
  // Without an object nothing is found.
  EXPECT_EQ(CollectTenRecordValues(0, LevelKeysTestKeys.address(), 0), 1u);
}

}  // namespace
}  // namespace game
