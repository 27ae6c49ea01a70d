#include "game/entity/assembler/extra_settings_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_image.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using testing_support::ByteImage;

class ExtraSettingsRecordTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    record_ = guest::AddressOf(&SaveDataB->extraSettings);
    std::memset(guest::HostAddress(record_), 0xAA, kExtraSettingsRecordSize + 4);
  }
  std::vector<u8> Bytes() const {
    const u8* p = static_cast<const u8*>(guest::HostAddress(record_));
    return std::vector<u8>(p, p + kExtraSettingsRecordSize);
  }
  // The header as the defaults leave it, with `kept` where the u16 at 2 and 14 lie and `word28`.
  static ByteImage Header(u16 kept, u32 word28) {
    ByteImage img;
    img.U16BE(100).U16BE(kept).U32BE(0).U32BE(0xFFFFFFFF).U16BE(101).U16BE(kept).U32BE(0).U32BE(0xFFFFFFFF);
    img.U32BE(1).U32BE(word28).U32BE(0).U32BE(0);
    return img;
  }
  ExtraSettingsRecord& R() const { return *guest::View<ExtraSettingsRecord>(record_); }
  u32 record_ = 0;
};

TEST_F(ExtraSettingsRecordTest, TheFullInitialisationWritesEveryDefaultButTheTwoUnwrittenHalves) {
  InitExtraSettingsRecord(record_);
  EXPECT_EQ(Bytes(), Header(0xAAAA, 1).Fill(kExtraSettingsFlagCount, 0).bytes());
  EXPECT_EQ(guest::Load8(record_ + kExtraSettingsRecordSize), 0xAAu);
}

TEST_F(ExtraSettingsRecordTest, TheMenusResetKeepsWord28) {
  InitExtraSettingsRecord(record_);
  R().word28 = 7;
  R().header.entries[0].value = 5;
  R().word36 = 9;
  R().flags[3] = 1;
  ResetExtraSettingsHeader(record_);
  EXPECT_EQ(R().flags[3], 1u);  // the header alone
  ClearExtraSettingsBlock(record_);
  EXPECT_EQ(Bytes(), Header(0xAAAA, 7).Fill(kExtraSettingsFlagCount, 0).bytes());
}

TEST_F(ExtraSettingsRecordTest, FlagBytesAreReadWithinTheBlock) {
  InitExtraSettingsRecord(record_);
  R().flags[127] = 3;
  R().flags[88] = 2;
  EXPECT_EQ(ExtraSettingsRecord::GetByte(record_, 127), 3u);
  EXPECT_EQ(ExtraSettingsRecord::GetByte(record_, 88), 2u);
  testing_support::LogCapture log;
  EXPECT_EQ(ExtraSettingsRecord::GetByte(record_, 128), 0u);
  EXPECT_EQ(ExtraSettingsRecord::GetByte(record_, 0xFFFFFFFF), 0u);
  EXPECT_EQ(log.Messages("entity").size(), 2u);
}

TEST_F(ExtraSettingsRecordTest, AnIdInEitherEntryResetsBothEntries) {
  const u32 pair = record_ + offsetof(ExtraSettingsRecord, header);
  const auto fill = [&] {
    IdPair& p = R().header;
    p.entries[0] = IdPairEntry{{3}, {0x1111}, {4}, {5}};
    p.entries[1] = IdPairEntry{{6}, {0x2222}, {7}, {8}};
  };
  struct Case {
    u32 id;
    bool reset;
  } cases[] = {{6, true}, {3, true}, {0x10006, true}, {9, false}, {100, false}};
  for (const Case& c : cases) {
    fill();
    const std::vector<u8> before = Bytes();
    IdPair::ResetIfListed(pair, c.id);
    if (!c.reset) {
      EXPECT_EQ(Bytes(), before) << c.id;
      continue;
    }
    ByteImage img;
    img.U16BE(100).U16BE(0x1111).U32BE(0).U32BE(0xFFFFFFFF).U16BE(101).U16BE(0x2222).U32BE(0).U32BE(0xFFFFFFFF);
    std::vector<u8> expected = before;
    std::copy(img.bytes().begin(), img.bytes().end(), expected.begin());
    EXPECT_EQ(Bytes(), expected) << c.id;
  }
}

}  // namespace
}  // namespace game
