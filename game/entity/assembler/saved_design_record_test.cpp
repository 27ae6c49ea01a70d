#include "game/entity/assembler/saved_design_record.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "game/entity/assembler/assembler_records_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_image.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using testing_support::ByteImage;

class SavedDesignRecordTest : public testing_support::AssemblerRecordsTest {
 protected:
  static SavedDesignRecord& S(u32 record) { return *guest::View<SavedDesignRecord>(record); }
  // The byte sum over 0-11 and 16-1739, as the stored format defines it.
  static u32 ReferenceChecksum(const std::vector<u8>& bytes) {
    return std::accumulate(bytes.begin(), bytes.begin() + 12, 0u) +
           std::accumulate(bytes.begin() + 16, bytes.begin() + 1740, 0u);
  }
  // A record image: header 33, 1, 2, the checksum copy, the seed, then `body` bytes of `fill`, the
  // checksum at 1744 (the copy at 1740 lies in the body).
  static std::vector<u8> RecordImage(u32 header2, u32 copy, u32 seed, u8 fill, u32 checksum) {
    ByteImage img;
    img.U32BE(33).U32BE(1).U32BE(header2).U32BE(copy).U32BE(seed).Fill(1724, fill).U32BE(checksum);
    return img.Take();
  }
  testing_support::LogCapture log_;
};

TEST_F(SavedDesignRecordTest, FreshRecordsHoldTheHeaderAnEmptyExtraPartAndAnEmptyDesign) {
  FillRoom(0xAA);
  const u32 scratch = Room(3000);
  InitColourSchemeRecord(scratch);
  const std::vector<u8> part = Bytes(scratch, kPartRecordSize);
  InitDesignRecord(scratch);
  const std::vector<u8> design = Bytes(scratch, kDesignRecordSize);

  const u32 r = Room();
  InitSavedDesignRecord(r);
  ByteImage img;
  img.U32BE(33).U32BE(1).U32BE(2).U32BE(0).U32BE(2).Bytes(part).Bytes(design).U32BE(0);
  EXPECT_EQ(Bytes(r, kSavedDesignRecordSize), img.bytes());
  EXPECT_EQ(guest::Load8(r + kSavedDesignRecordSize), 0xAAu);
  EXPECT_EQ(ValidateSavedRecord(r), 0u);  // checksum 0

  InitSavedDesignRecordDefaults(r, 77, 6);
  EXPECT_EQ(S(r).presetVariant, 6u);
  EXPECT_EQ(Bytes(r + 20, kPartRecordSize), part);
  EXPECT_EQ(S(r).design.partsFlag, 1u);
  EXPECT_EQ(S(r).design.parts[9].kind, 10u);
  EXPECT_EQ(S(r).checksum, 0u);
}

TEST_F(SavedDesignRecordTest, TheChecksumSumsEverythingButItsOwnThreeWords) {
  const u32 r = Room();
  Put(r, RecordImage(2, 0, 0, 0, 36));
  EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), 36u);  // 33 + 1 + 2
  EXPECT_EQ(ValidateSavedRecord(r), 1u);
  // The copies at 12 and 1740 are neither summed nor compared.
  for (u32 offset : {12u, 15u, 1740u, 1743u}) guest::Store8(r + offset, 0x99);
  EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), 36u);
  EXPECT_EQ(ValidateSavedRecord(r), 1u);
  guest::Store8(r + 1747, 0x99);
  EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), 36u);
  EXPECT_EQ(ValidateSavedRecord(r), 0u);
  guest::Store8(r + 1747, 36);
  // The first and last summed bytes after the gap count.
  for (u32 offset : {16u, 1739u}) {
    guest::Store8(r + offset, 5);
    EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), 41u) << offset;
    EXPECT_EQ(ValidateSavedRecord(r), 0u) << offset;
    guest::Store8(r + offset, 0);
  }
  // Header 33, 1, 3 is refused even with its checksum.
  Put(r, RecordImage(3, 0, 0, 0, 37));
  EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), 37u);
  EXPECT_EQ(ValidateSavedRecord(r), 0u);
  // Every byte 0xFF: 1,736 bytes summed without wrapping.
  for (u32 i = 0; i < kSavedDesignRecordSize; ++i) guest::Store8(r + i, 0xFF);
  EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), 1736u * 255u);
  EXPECT_EQ(SumConfigurationBytes(r + 120), 1620u * 255u);
}

TEST_F(SavedDesignRecordTest, SealingStoresTheChecksumThreeTimesAndKeepsItValid) {
  std::mt19937 random(54);
  const u32 r = Room();
  for (int round = 0; round < 20; ++round) {
    std::vector<u8> bytes(kSavedDesignRecordSize);
    for (u8& b : bytes) b = static_cast<u8>(random());
    Put(r, bytes);
    S(r).header[0] = 33;
    S(r).header[1] = 1;
    S(r).header[2] = 2;
    const u32 expected = ReferenceChecksum(Bytes(r, kSavedDesignRecordSize));
    EXPECT_EQ(ComputeSavedRecordChecksum(r, 1), expected);
    EXPECT_EQ(guest::Load32(r + 1744), expected);
    EXPECT_EQ(guest::Load32(r + 12), expected);
    EXPECT_EQ(guest::Load32(r + 1740), expected);
    EXPECT_EQ(ComputeSavedRecordChecksum(r, 0), expected);
    EXPECT_EQ(ValidateSavedRecord(r), 1u);
  }
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(SavedDesignRecordTest, AssemblyRecordsAreStampedAndValidOnlyOnceSealed) {
  const u32 r = Room();
  InitSavedAssemblyRecord(r, 9);
  EXPECT_EQ(S(r).header[0], 33u);
  EXPECT_EQ(S(r).header[2], 2u);
  EXPECT_EQ(S(r).presetVariant, 9u);
  EXPECT_EQ(S(r).checksumCopy, 0u);
  EXPECT_EQ(S(r).checksum, 0u);
  EXPECT_EQ(S(r).design.partsFlag, 1u);  // a default design
  EXPECT_EQ(S(r).design.profile.value24, kDefaultDesignProfileValue);
  EXPECT_EQ(ValidateSavedRecord(r), 0u);
  StampConfiguration(r + 120, 65000);
  EXPECT_EQ(guest::Load16(r + 120 + 28), 65000u);
  EXPECT_EQ(guest::Load16(r + 120 + 398), 464u);  // 66,000 in 16 bits
  EXPECT_EQ(guest::Load16(r + 120 + 400), 464u);
  ComputeSavedRecordChecksum(r, 1);
  EXPECT_EQ(ValidateSavedRecord(r), 1u);
  StampConfiguration(r + 120, 7);
  EXPECT_EQ(ValidateSavedRecord(r), 0u);  // unsealed again
}

TEST_F(SavedDesignRecordTest, EntrySetsTakeTheTenPartsAndTheChosenEleventh) {
  const u32 r = Room();
  for (u32 i = 0; i < kSavedDesignRecordSize; ++i) guest::Store8(r + i, static_cast<u8>(i * 13));
  const u32 set = Room(2000);
  const std::vector<u8> parts = Bytes(r + 120 + 552, 1000);
  for (u32 k = 0; k < 2; ++k) {
    EXPECT_EQ(BuildEntrySetFromSaved(set, r, k), 1u);
    EXPECT_EQ(Bytes(set, 1000), parts);
    // k 1 reads the design's first 100 bytes as a part record.
    EXPECT_EQ(Bytes(set + 1000, kPartRecordSize), Bytes(r + 20 + 100 * k, kPartRecordSize)) << k;
  }
  const std::vector<u8> before = Bytes(set, kEntrySetSize);
  EXPECT_EQ(BuildEntrySetFromSaved(set, r, 2), 0u);
  EXPECT_EQ(BuildEntrySetFromSaved(set, r, 0xFFFFFFFF), 0u);
  EXPECT_EQ(Bytes(set, kEntrySetSize), before);
  EXPECT_EQ(log_.Messages("entity").size(), 2u);

  BuildEntrySet(set, r + 700, r);
  EXPECT_EQ(Bytes(set, 1000), Bytes(r + 700, 1000));
  EXPECT_EQ(Bytes(set + 1000, kPartRecordSize), Bytes(r, kPartRecordSize));
  EXPECT_EQ(guest::Load8(set + kEntrySetSize), testing_support::kGuardByte);
}

}  // namespace
}  // namespace game
