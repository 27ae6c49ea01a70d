#include "runtime/cpu/call.h"

#include <gtest/gtest.h>

#include "runtime/cpu/function_registry.h"
#include "testing/console_memory_fixture.h"

namespace {

u32 g_seen_a;
float g_seen_b;
u32 g_seen_c;

u32 MixedArguments(u32 a, float b, u32 c) {
  g_seen_a = a;
  g_seen_b = b;
  g_seen_c = c;
  return a + c + static_cast<u32>(b * 10.0f);
}
GUEST_FUNCTION(0x82100000, MixedArguments);

double HalfOf(double value) { return value / 2; }
GUEST_FUNCTION(0x82100010, HalfOf);

u32 TenIntegers(u32 a0, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5, u32 a6, u32 a7, u32 a8, u32 a9) {
  // Weighted so that every position matters.
  return a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 100 * a8 + 1000 * a9;
}
GUEST_FUNCTION(0x82100020, TenIntegers);

u64 g_wide_stack_seen;
s32 SignedAndWide(s8 small, u64 wide, bool flag, s32 n, u32, u32, u32, u32, u64 stacked) {
  g_wide_stack_seen = stacked;
  return static_cast<s32>(small) + static_cast<s32>(wide >> 40) + (flag ? 1000 : 0) + n;
}
GUEST_FUNCTION(0x82100030, SignedAndWide);

zix::PPCVRegister SwapLanes(zix::PPCVRegister v, float scale) {
  zix::PPCVRegister out;
  for (int i = 0; i < 4; ++i) out.floats[i] = v.floats[3 - i] * scale;
  return out;
}
GUEST_FUNCTION(0x82100040, SwapLanes);

// A callee that calls back through the resolver, with its own stack locals.
u32 Nested(u32 depth) {
  guest::StackFrame frame;
  const u32 local = frame.Alloc(16);
  guest::Store32(local, depth);
  const u32 below = depth == 0 ? 0 : guest::Call<u32>(0x82100050, depth - 1);
  return guest::Load32(local) + below;
}
GUEST_FUNCTION(0x82100050, Nested);

void NoResult(u32 address) { guest::Store32(address, 0xFEEDu); }
GUEST_FUNCTION_AUTO(NoResult);

using CallTest = testing_support::ConsoleMemoryTest;

TEST_F(CallTest, IntegerAndFloatArgumentsTakeTheirOwnRegisters) {
  EXPECT_EQ(guest::Call<u32>(0x82100000, 5u, 1.5f, 7u), 27u);
  EXPECT_EQ(g_seen_a, 5u);
  EXPECT_EQ(g_seen_b, 1.5f);
  EXPECT_EQ(g_seen_c, 7u);
  const zix::PPCContext& ctx = guest::CurrentContext();
  EXPECT_EQ(ctx.r[3], 27u) << "the integer result is left in r3";
  EXPECT_EQ(ctx.ctr, 0x82100000u) << "the call target is left in ctr";
}

TEST_F(CallTest, DoubleResultComesBackThroughF1) {
  EXPECT_EQ(guest::Call<double>(0x82100010, 5.0), 2.5);
  EXPECT_EQ(guest::CurrentContext().f[1], 2.5);
}

TEST_F(CallTest, ArgumentsPastTheEighthTravelOnTheStack) {
  const u64 sp_before = guest::CurrentContext().r[1];
  EXPECT_EQ(guest::Call<u32>(0x82100020, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 3u, 4u), 36u + 300u + 4000u);
  EXPECT_EQ(guest::CurrentContext().r[1], sp_before) << "the caller's frame is given back";
}

TEST_F(CallTest, SignedNarrowWideAndBooleanArguments) {
  EXPECT_EQ(guest::Call<s32>(0x82100030, static_cast<s8>(-3), 5ull << 40, true, -10, 0u, 0u, 0u, 0u,
                             0x1122334455667788ull),
            -3 + 5 + 1000 - 10);
  EXPECT_EQ(g_wide_stack_seen, 0x1122334455667788ull);
  EXPECT_EQ(guest::CurrentContext().r[3], static_cast<u64>(static_cast<s64>(992)));
  EXPECT_EQ(guest::Call<s32>(0x82100030, static_cast<s8>(-3), 0ull, false, -10, 0u, 0u, 0u, 0u, 0ull), -13);
  EXPECT_EQ(guest::CurrentContext().r[3], static_cast<u64>(-13ll)) << "negative results are sign-extended";
}

TEST_F(CallTest, VectorsUseVectorRegisters) {
  zix::PPCVRegister v{};
  for (int i = 0; i < 4; ++i) v.floats[i] = static_cast<float>(i + 1);
  const zix::PPCVRegister out = guest::Call<zix::PPCVRegister>(0x82100040, v, 2.0f);
  EXPECT_EQ(out.floats[0], 8.0f);
  EXPECT_EQ(out.floats[3], 2.0f);
}

TEST_F(CallTest, NestedCallsKeepTheirStackLocals) {
  EXPECT_EQ(guest::Call<u32>(0x82100050, 10u), 55u);
}

TEST_F(CallTest, FunctionsWithoutAddressResolveThroughTheirAutomaticAddress) {
  const u32 address = guest::FunctionAddress(&NoResult);
  ASSERT_NE(address, 0u);
  guest::Call(address, 0x82500000u);
  EXPECT_EQ(guest::Load32(0x82500000), 0xFEEDu);
}

using CallDeathTest = testing_support::ConsoleMemoryTest;

TEST_F(CallDeathTest, UnregisteredAddressLogsItAndStops) {
  EXPECT_DEATH(guest::Call<u32>(0x82123454u, 1u), "unregistered console address 82123454");
}

}  // namespace
