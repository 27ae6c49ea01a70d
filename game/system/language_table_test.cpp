#include "game/system/language_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using LanguageTableTest = testing_support::ConsoleMemoryTest;

constexpr u32 kTable = 0x0010'0000;
constexpr u32 kList = 0x0010'1000;

u32 PutList(const std::vector<u32>& languages) {
  for (size_t i = 0; i < languages.size(); ++i) guest::Store32(kList + static_cast<u32>(4 * i), languages[i]);
  return kList;
}

const game::LanguageTable& Table() { return *guest::View<game::LanguageTable>(kTable); }

std::vector<u32> Available() {
  std::vector<u32> available;
  for (const auto& word : Table().available) available.push_back(word);
  return available;
}

TEST_F(LanguageTableTest, OnlyListedLanguagesCanBeSelected) {
  for (u32 i = 0; i < 10; ++i) guest::Store32(kTable + 4 * i, 0xFFFFFFFF);
  game::InitLanguageTable(kTable, PutList({0, 3, 6}), 3);
  EXPECT_EQ(*game::LanguageTablePtr, kTable);
  EXPECT_EQ(Table().currentLanguage, 0u);
  EXPECT_EQ(Available(), (std::vector<u32>{1, 0, 0, 1, 0, 0, 1, 0, 0}));

  EXPECT_EQ(game::SelectLanguage(kTable, 3), 1u);
  EXPECT_EQ(Table().currentLanguage, 3u);
  EXPECT_EQ(game::SelectLanguage(kTable, 4), 0u);
  EXPECT_EQ(Table().currentLanguage, 3u);
  EXPECT_EQ(game::SelectLanguage(kTable, 9), 0u);
  EXPECT_EQ(game::SelectLanguage(kTable, 0xFFFFFFFF), 0u);
  EXPECT_EQ(Table().currentLanguage, 3u);
}

TEST_F(LanguageTableTest, ListsAreTakenAsGivenWithinTheNineLanguages) {
  game::InitLanguageTable(kTable, PutList({2, 2, 8}), 3);
  EXPECT_EQ(Available(), (std::vector<u32>{0, 0, 1, 0, 0, 0, 0, 0, 1})) << "a language listed twice is available";

  guest::Store32(kTable + 4 * 10, 0xABCD);  // the word after the table
  game::InitLanguageTable(kTable, PutList({1, 9, 40}), 3);
  EXPECT_EQ(Available(), (std::vector<u32>{0, 1, 0, 0, 0, 0, 0, 0, 0})) << "out-of-range languages are ignored";
  EXPECT_EQ(guest::Load32(kTable + 4 * 10), 0xABCDu);

  game::InitLanguageTable(kTable, 0, 0);
  EXPECT_EQ(Available(), std::vector<u32>(9, 0)) << "no list is needed for a count of 0";
  EXPECT_EQ(game::SelectLanguage(kTable, 0), 0u);

  game::InitLanguageTable(kTable, PutList({0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8}), 12);
  EXPECT_EQ(Available(), std::vector<u32>(9, 1)) << "a count above nine is cut to nine";
}

TEST_F(LanguageTableTest, TheGameLanguageIsZeroUntilSetAndStaysWithinTheNine) {
  EXPECT_EQ(game::GetGameLanguage(), 0u);
  game::SetGameLanguage(7);
  EXPECT_EQ(game::GetGameLanguage(), 7u);
  EXPECT_EQ(guest::Load32(game::GameLanguageSetting.address()), 7u) << "the object's first word";
  game::SetGameLanguage(9);
  EXPECT_EQ(game::GetGameLanguage(), 7u);
  game::SetGameLanguage(8);
  EXPECT_EQ(game::GetGameLanguage(), 8u);
}

}  // namespace
