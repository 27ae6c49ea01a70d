#include "game/render/entry_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/render/entry_record_banks.h"
#include "game/render/game_instance_header.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"

namespace game {
namespace {

using EntryRecordTest = testing_support::KernelTest;

std::string Text(const char* field, u32 size) { return std::string(field, strnlen(field, size)); }

void ExpectDefaults(const EntryRecord& r) {
  const u8 expected_bytes[5] = {0, 0, 2, 0, 6};
  EXPECT_EQ(std::memcmp(&r.byteA, expected_bytes, 5), 0);
  EXPECT_EQ(r.wordA, 0u);
  EXPECT_EQ(r.byteF + r.byteG + r.byteH + r.byteI, 0);
  EXPECT_EQ(r.id, kEntryRecordNoId);
  EXPECT_EQ(r.halfA + r.halfB + r.halfC + r.halfD, 0);
  EXPECT_EQ(r.byteJ, 255);
  EXPECT_EQ(r.byteK + r.byteL + r.byteM, 0);
  for (u32 i = 0; i < kEntryRecordTextSize; ++i) ASSERT_EQ(r.name[i] | r.subName[i], 0) << i;
  EXPECT_EQ(r.wordB, -1);
  EXPECT_EQ(r.wordC, 0u);
  for (const auto& text : r.numberText) {
    for (char c : text) ASSERT_EQ(c, 0);
  }
}

TEST_F(EntryRecordTest, DefaultsOverwriteEverythingButTheKeptBytes) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(EntryRecord));
  std::memset(guest::HostAddress(record), 0x5A, sizeof(EntryRecord));
  EXPECT_EQ(EntryRecord::Construct(record), record);
  const EntryRecord& r = *guest::View<EntryRecord>(record);
  ExpectDefaults(r);
  for (u8 b : r.kept) EXPECT_EQ(b, 0x5A);
}

TEST_F(EntryRecordTest, TextsAndNumberTexts) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(EntryRecord));
  EntryRecord::Construct(record);
  const u32 text = frame.Alloc(128);
  std::memset(guest::HostAddress(text), 'n', 96);
  EntryRecord::SetName(record, text);
  const EntryRecord& r = *guest::View<EntryRecord>(record);
  EXPECT_EQ(Text(r.name, kEntryRecordTextSize), std::string(96, 'n')) << "96 characters fit";
  std::memset(guest::HostAddress(text), 's', 97);
  EntryRecord::SetSubName(record, text);
  EXPECT_EQ(Text(r.subName, kEntryRecordTextSize), "") << "a longer text is not written";
  EXPECT_EQ(r.wordB, -1) << "nothing past the field";

  EntryRecord::SetNumberTexts(record, -1, 7, -1);
  EXPECT_EQ(Text(r.numberText[0], 8), "---");
  EXPECT_EQ(Text(r.numberText[1], 8), "7");
  EXPECT_EQ(Text(r.numberText[2], 8), "---");
  EntryRecord::SetNumberTexts(record, 1234567, -2, 12345678);
  EXPECT_EQ(Text(r.numberText[0], 8), "1234567");
  EXPECT_EQ(Text(r.numberText[1], 8), "-2");
  EXPECT_EQ(r.byteM, 0) << "nothing before the texts";
}

TEST_F(EntryRecordTest, BanksHold99DefaultRecordsAndAnswerByIndex) {
  guest::StackFrame frame;
  const u32 banks = frame.Alloc(sizeof(EntryRecordBanks));
  std::memset(guest::HostAddress(banks), 0x33, sizeof(EntryRecordBanks));
  EntryRecordBanks::Construct(banks);
  const EntryRecordBanks& b = *guest::View<EntryRecordBanks>(banks);
  EXPECT_EQ(b.currentIndex, -1);
  EXPECT_EQ(b.trailingWord, 0u);
  for (const auto& bank : b.banks) {
    for (const EntryRecord& record : bank) ExpectDefaults(record);
  }
  const u32 bank0 = banks + 4;
  const u32 bank1 = bank0 + kEntryRecordBankSize * static_cast<u32>(sizeof(EntryRecord));
  struct Case {
    s32 index;
    u32 record, saved;
  };
  for (const Case& c : {Case{-1, 0, 0}, Case{33, 0, 0}, Case{0, bank0, bank1},
                        Case{32, bank0 + 32 * static_cast<u32>(sizeof(EntryRecord)),
                             bank1 + 32 * static_cast<u32>(sizeof(EntryRecord))}}) {
    EXPECT_EQ(EntryRecordBanks::GetRecord(banks, c.index), c.record) << c.index;
    EXPECT_EQ(EntryRecordBanks::GetSavedRecord(banks, c.index), c.saved) << c.index;
  }
  EntryRecordBanks::Destruct(banks);
  ExpectDefaults(b.banks[2][32]);
}

TEST_F(EntryRecordTest, AFreshGameInstanceHeader) {
  guest::StackFrame frame;
  const u32 header = frame.Alloc(sizeof(GameInstanceHeader) + 4);
  std::memset(guest::HostAddress(header), 0x44, sizeof(GameInstanceHeader) + 4);
  EXPECT_EQ(GameInstanceHeader::Construct(header), header);
  const s32 expected[23] = {-1, -1, 1, 0, 0, 1};
  for (u32 w = 0; w < 23; ++w) EXPECT_EQ(static_cast<s32>(guest::Load32(header + 4 * w)), expected[w]) << w;
  EXPECT_EQ(guest::Load32(header + 92), 0x4444'4444u);
}

}  // namespace
}  // namespace game
