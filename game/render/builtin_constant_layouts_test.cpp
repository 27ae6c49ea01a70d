#include "game/render/builtin_constant_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/render/render_test_support.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

class BuiltinConstantLayoutsTest : public render_testing::RenderTest {
 protected:
  // A 16-byte zero-padded name in console memory.
  static u32 MakeName(const std::string& text) {
    const u32 name = OperatorNew(16);
    std::memset(guest::HostAddress(name), 0, 16);
    std::memcpy(guest::HostAddress(name), text.data(), std::min<size_t>(text.size(), 15));
    return name;
  }
  static const BuiltinConstantEntry* Entry(u32 address) { return guest::View<BuiltinConstantEntry>(address); }
};

TEST_F(BuiltinConstantLayoutsTest, TableNamesAreFoldedAsTheEffectNamesThatChooseThem) {
  for (u32 t = 1; t <= kBuiltinTableNames; ++t) {
    const u32 name = MakeName(BuiltinTableNameText(t));
    const std::string before(guest::View<char>(name));
    FoldName16(name);
    EXPECT_EQ(std::string(guest::View<char>(name)), before) << t;
  }
}

TEST_F(BuiltinConstantLayoutsTest, TablesHaveTheirCountsAndDistinctNames) {
  const u32 counts[] = {51, 9, 9, 52, 14, 18, 20, 8, 9, 1, 9};
  for (u32 t = 0; t <= kBuiltinLayoutTables; ++t) EXPECT_EQ(BuiltinTableEntryCount(t), counts[t]) << t;
  std::set<std::string> texts;
  for (u32 n = 1; n <= 122; ++n) {
    const std::string text = BuiltinEntryNameText(n);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 15u) << text;
    texts.insert(text);
  }
  for (u32 t = 1; t <= kBuiltinTableNames; ++t) {
    const std::string text = BuiltinTableNameText(t);
    EXPECT_LE(text.size(), 15u);
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 133u);
}

TEST_F(BuiltinConstantLayoutsTest, EveryEntryIsFoundInItsTable) {
  // Table name for each layout table (3 also answers to name 5).
  const u32 nameOfTable[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
  const u32 unknown = MakeName("NoSuchFamily");
  for (u32 n = 1; n <= 51; ++n) {
    const u32 found = FindBuiltinNamedEntry(unknown, MakeName(BuiltinEntryNameText(n)));
    ASSERT_NE(found, 0u) << n;
    EXPECT_STREQ(Entry(found)->name, BuiltinEntryNameText(n));
  }
  for (u32 t = 1; t <= kBuiltinLayoutTables; ++t) {
    const u32 table = MakeName(BuiltinTableNameText(nameOfTable[t]));
    u32 hits = 0;
    for (u32 n = 52; n <= 122; ++n) {
      if (const u32 found = FindBuiltinNamedEntry(table, MakeName(BuiltinEntryNameText(n)))) {
        EXPECT_STREQ(Entry(found)->name, BuiltinEntryNameText(n));
        ++hits;
      }
    }
    EXPECT_GT(hits, 0u) << t;
  }
}

TEST_F(BuiltinConstantLayoutsTest, LookUpRules) {
  const u32 table1 = MakeName(BuiltinTableNameText(1));
  const u32 table3 = MakeName(BuiltinTableNameText(3));
  const u32 table5 = MakeName(BuiltinTableNameText(5));
  const u32 table11 = MakeName(BuiltinTableNameText(11));
  const u32 unknown = MakeName("Elsewhere");

  // A global name under any table name, even an unknown one; the values as given.
  const u32 bones = FindBuiltinNamedEntry(unknown, MakeName(BuiltinEntryNameText(21)));
  ASSERT_NE(bones, 0u);
  EXPECT_EQ(Entry(bones)->registerIndex, 74);
  EXPECT_EQ(Entry(bones)->count, 84);
  EXPECT_EQ(Entry(bones)->kind, 1u);
  EXPECT_EQ(FindBuiltinNamedEntry(table1, MakeName(BuiltinEntryNameText(21))), bones);

  // N48 of layout table 10 gives the global entry.
  const u32 n48 = FindBuiltinNamedEntry(table11, MakeName(BuiltinEntryNameText(48)));
  EXPECT_EQ(n48, FindBuiltinNamedEntry(unknown, MakeName(BuiltinEntryNameText(48))));
  EXPECT_EQ(Entry(n48)->registerIndex, 213);

  // Unknown table, non-global name: none. Known table, name of another table: none.
  EXPECT_EQ(FindBuiltinNamedEntry(unknown, MakeName(BuiltinEntryNameText(52))), 0u);
  EXPECT_EQ(FindBuiltinNamedEntry(table1, MakeName(BuiltinEntryNameText(62))), 0u);

  // Names 3 and 5 answer alike.
  for (const u32 n : {62u, 74u, 90u, 105u}) {
    const u32 a = FindBuiltinNamedEntry(table3, MakeName(BuiltinEntryNameText(n)));
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, FindBuiltinNamedEntry(table5, MakeName(BuiltinEntryNameText(n))));
  }
  const u32 scatter = FindBuiltinNamedEntry(table3, MakeName(BuiltinEntryNameText(74)));
  EXPECT_EQ(Entry(scatter)->registerIndex, 233);
  EXPECT_EQ(Entry(scatter)->count, 12);

  // Case matters, in entry and table names.
  std::string upper = BuiltinEntryNameText(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindBuiltinNamedEntry(unknown, MakeName(upper)), 0u);
  std::string upperTable = BuiltinTableNameText(3);
  for (char& c : upperTable) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindBuiltinNamedEntry(MakeName(upperTable), MakeName(BuiltinEntryNameText(62))), 0u);

  // The same pointer twice; the second call fills nothing.
  const u32 flags = *BuiltinConstantFillFlags;
  EXPECT_EQ(FindBuiltinNamedEntry(table3, MakeName(BuiltinEntryNameText(62))),
            FindBuiltinNamedEntry(table3, MakeName(BuiltinEntryNameText(62))));
  EXPECT_EQ(*BuiltinConstantFillFlags, flags);
}

TEST_F(BuiltinConstantLayoutsTest, FillFlagsFollowUse) {
  EXPECT_EQ(*BuiltinConstantFillFlags, 0u);
  FindBuiltinNamedEntry(MakeName("x"), MakeName(BuiltinEntryNameText(1)));
  EXPECT_EQ(*BuiltinConstantFillFlags, 1u);
  FindBuiltinNamedEntry(MakeName(BuiltinTableNameText(5)), MakeName(BuiltinEntryNameText(62)));
  // Global, all eleven names, layout table 3.
  EXPECT_EQ(*BuiltinConstantFillFlags, 1u | 0xFFEu | (1u << 14));
}

TEST_F(BuiltinConstantLayoutsTest, FirstCallsFromFourThreadsAtOnce) {
  const u32 table = MakeName(BuiltinTableNameText(7));
  std::vector<u32> entryNames;
  for (u32 n = 52; n <= 122; ++n) entryNames.push_back(MakeName(BuiltinEntryNameText(n)));
  const u32 global = MakeName(BuiltinEntryNameText(40));
  std::vector<std::vector<u32>> results(4);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      results[t].push_back(FindBuiltinNamedEntry(table, global));
      for (const u32 name : entryNames) results[t].push_back(FindBuiltinNamedEntry(table, name));
    });
  }
  for (auto& thread : threads) thread.join();
  for (u32 t = 1; t < 4; ++t) EXPECT_EQ(results[t], results[0]);
  EXPECT_NE(results[0][0], 0u);
  for (size_t i = 0; i < entryNames.size(); ++i) {
    if (const u32 found = results[0][i + 1]) {
      EXPECT_EQ(std::memcmp(Entry(found)->name, guest::HostAddress(entryNames[i]), 16), 0);
    }
  }
}

}  // namespace
}  // namespace game
