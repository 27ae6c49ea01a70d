#include "runtime/cpu/function_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/memory/memory_map.h"

namespace {

void EntryA(zix::PPCContext&, u8*) {}
void EntryB(zix::PPCContext&, u8*) {}
void EntryC(zix::PPCContext&, u8*) {}

TEST(FunctionRegistryTest, TwoFunctionsAtOneAddressAreAnError) {
  guest::FunctionRegistry registry;
  registry.Register(0x82100000, "First", &EntryA, nullptr);
  registry.Register(0x82100000, "Second", &EntryB, nullptr);
  std::string error;
  EXPECT_FALSE(registry.Build(&error));
  EXPECT_NE(error.find("82100000"), std::string::npos) << error;
  EXPECT_NE(error.find("First"), std::string::npos) << error;
  EXPECT_NE(error.find("Second"), std::string::npos) << error;
  EXPECT_FALSE(registry.built());
}

TEST(FunctionRegistryTest, AddressesInTheAutomaticRangeOrTwiceUsedNamesAreErrors) {
  std::string error;
  guest::FunctionRegistry inside;
  inside.Register(guest::map::kAutoFunctionBase, "Inside", &EntryA, nullptr);
  EXPECT_FALSE(inside.Build(&error));

  guest::FunctionRegistry twice;
  twice.RegisterAuto("Same", &EntryA, nullptr);
  twice.RegisterAuto("Same", &EntryB, nullptr);
  EXPECT_FALSE(twice.Build(&error));
  EXPECT_NE(error.find("Same"), std::string::npos);
}

// Automatic addresses follow the sorted names, not the order in which static initialisers ran,
// so they are the same in every run and every build of the same code.
TEST(FunctionRegistryTest, AutomaticAddressesDependOnlyOnTheNames) {
  guest::FunctionRegistry one;
  one.RegisterAuto("Zeta", &EntryA, reinterpret_cast<const void*>(&EntryA));
  one.RegisterAuto("Alpha", &EntryB, reinterpret_cast<const void*>(&EntryB));
  one.RegisterAuto("Mid", &EntryC, reinterpret_cast<const void*>(&EntryC));
  guest::FunctionRegistry two;
  two.RegisterAuto("Mid", &EntryC, reinterpret_cast<const void*>(&EntryC));
  two.RegisterAuto("Alpha", &EntryB, reinterpret_cast<const void*>(&EntryB));
  two.RegisterAuto("Zeta", &EntryA, reinterpret_cast<const void*>(&EntryA));
  ASSERT_TRUE(one.Build(nullptr));
  ASSERT_TRUE(two.Build(nullptr));
  for (const char* name : {"Alpha", "Mid", "Zeta"}) EXPECT_EQ(one.AddressOfName(name), two.AddressOfName(name));
  EXPECT_EQ(one.AddressOfName("Alpha"), guest::map::kAutoFunctionBase);
  EXPECT_EQ(one.AddressOfName("Mid"), guest::map::kAutoFunctionBase + 4);
  EXPECT_EQ(one.AddressOfName("Zeta"), guest::map::kAutoFunctionBase + 8);
  EXPECT_EQ(one.AddressOfHost(reinterpret_cast<const void*>(&EntryA)), guest::map::kAutoFunctionBase + 8);
  EXPECT_EQ(one.NameOf(guest::map::kAutoFunctionBase + 4), "Mid");
}

TEST(FunctionRegistryTest, DeferredRegistrationsRunOnceWhenTheTableIsBuilt) {
  guest::FunctionRegistry registry;
  int runs = 0;
  registry.Defer([&runs](guest::FunctionRegistry& r) {
    ++runs;
    r.RegisterAuto("Late", &EntryA, nullptr);
  });
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(registry.Build(nullptr));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(registry.AddressOfName("Late"), guest::map::kAutoFunctionBase);
  registry.RegisterAuto("Early", &EntryB, nullptr);
  ASSERT_TRUE(registry.Build(nullptr));  // "Late" is not registered twice
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(registry.AddressOfName("Late"), guest::map::kAutoFunctionBase + 4);
}

TEST(FunctionRegistryTest, TableIsAscendingAndZeroEnded) {
  guest::FunctionRegistry registry;
  registry.Register(0x82200000, "High", &EntryA, nullptr);
  registry.Register(0x82080000, "Low", &EntryB, nullptr);
  registry.RegisterAuto("Auto", &EntryC, nullptr);
  ASSERT_TRUE(registry.Build(nullptr));
  ASSERT_EQ(registry.size(), 3u);
  const zix::PPCFuncMapping* t = registry.table();
  EXPECT_EQ(t[0].guest, 0x82080000u);
  EXPECT_EQ(t[0].host, &EntryB);
  EXPECT_EQ(t[1].guest, 0x82200000u);
  EXPECT_EQ(t[2].guest, guest::map::kAutoFunctionBase);
  EXPECT_EQ(t[3].guest, 0u);
  EXPECT_EQ(t[3].host, nullptr);
}

}  // namespace
