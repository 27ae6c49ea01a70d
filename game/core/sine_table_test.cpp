#include "game/core/sine_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class SineTableTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    BuildSineTable();
  }
  static float Entry(u32 i) { return SineTable->entries[i]; }
  static u32 Bits(float f) { return std::bit_cast<u32>(f); }
};

TEST_F(SineTableTest, TableHoldsTheFirstQuarterWave) {
  EXPECT_EQ(SineTable->entries[0], 0.0f);
  EXPECT_EQ(Entry(16383), 1.0f);  // one unit short of a quarter turn rounds to 1.0
  for (u32 i : {1u, 100u, 4096u, 8192u, 12345u, 16382u}) {
    EXPECT_EQ(Entry(i), std::sin(static_cast<float>(i) * SineTableStep.value())) << i;
    EXPECT_NEAR(Entry(i), std::sin(i * 2.0 * M_PI / 65536.0), 1e-7) << i;
  }
}

TEST_F(SineTableTest, SineMirrorsTheIndexAndNegatesTheLowerHalfTurn) {
  struct Case {
    u32 angle;
    float expected;
  } cases[] = {
      {0x0000, Entry(0)},      {0x0001, Entry(1)},      {0x3FFF, Entry(16383)},
      {0x4000, Entry(16383)},  {0x4001, Entry(16382)},  {0x7FFF, Entry(0)},
      {0x8000, -Entry(0)},     {0xC000, -Entry(16383)}, {0xFFFF, -Entry(0)},
      {0x12345, Entry(0x2345)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(SinAngle16(c.angle)), Bits(c.expected)) << std::hex << c.angle;
  }
  EXPECT_EQ(SinAngle16(0x4000), 1.0f);
  EXPECT_EQ(Bits(SinAngle16(0x8000)), Bits(-0.0f));
  EXPECT_EQ(Bits(SinAngle16(0xFFFF)), Bits(-0.0f));
}

TEST_F(SineTableTest, CosineIsTheSineAQuarterTurnOn) {
  EXPECT_EQ(Bits(CosAngle16(0x0000)), Bits(Entry(16383)));
  EXPECT_EQ(Bits(CosAngle16(0x4000)), Bits(-0.0f));
  EXPECT_EQ(Bits(CosAngle16(0xC000)), Bits(0.0f));
  EXPECT_EQ(Bits(CosAngle16(0x12345)), Bits(CosAngle16(0x2345)));
  for (u32 a = 0; a < 0x10000; a += 0x0FFF) {
    EXPECT_EQ(Bits(CosAngle16(a)), Bits(SinAngle16(a + 0x4000))) << std::hex << a;
    EXPECT_NEAR(CosAngle16(a), std::cos(a * 2.0 * M_PI / 65536.0), 1e-4) << std::hex << a;
    EXPECT_NEAR(SinAngle16(a), std::sin(a * 2.0 * M_PI / 65536.0), 1e-4) << std::hex << a;
  }
}

}  // namespace
}  // namespace game
