#include "game/entity/tables/preset_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/app/game_instance.h"
#include "game/core/game_heap_fixture.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using namespace record_table_testing;

class PresetTableTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    CreateGameInstance();
    ASSERT_NE(GetGameInstance(), 0u);
  }
  void TearDown() override {
    DestroyGameInstance();
    GameHeapTest::TearDown();
  }

  void LoadRecords(const Bytes& block) {
    LoadPresetRecords(Place(kBlockAddress, block), static_cast<u32>(block.size()));
  }
  void LoadAux(const Bytes& block) {
    LoadPresetAuxRecords(Place(kSecondBlockAddress, block), static_cast<u32>(block.size()));
  }
  static std::array<u8, kPresetSaveEntrySize> Entry(u32 i) {
    std::array<u8, kPresetSaveEntrySize> entry{};
    std::memcpy(entry.data(), SaveDataB->presetEntries[i], kPresetSaveEntrySize);
    return entry;
  }
  // Preset i's auxiliary record copied out with the saved pair {a, b}.
  static std::array<u8, kPresetAuxRecordSize> Copied(u32 i, u8 a, u8 b) {
    guest::StackFrame frame;
    const u32 pair = frame.Alloc(2);
    const u32 out = frame.Alloc(kPresetAuxRecordSize);
    guest::Store8(pair, a);
    guest::Store8(pair + 1, b);
    std::memset(guest::HostAddress(out), 0xEE, kPresetAuxRecordSize);
    CopyPresetAuxRecord(i, out, pair);
    std::array<u8, kPresetAuxRecordSize> bytes{};
    std::memcpy(bytes.data(), guest::HostAddress(out), kPresetAuxRecordSize);
    return bytes;
  }
  static void SetObjectTableHeader(u32 value) { guest::Store32(GetGameObjectTable(), value); }

  testing_support::LogCapture capture_;
};

using Entry7 = std::array<u8, kPresetSaveEntrySize>;

TEST_F(PresetTableTest, MainRecordsComeInLittleEndianAndMarkedLoaded) {
  PresetFields preset;
  preset.value16 = 0xBEEF;
  preset.pairs[0][0] = 7;
  preset.pairs[5][1] = 0xFE;
  preset.conditionKind = 2;
  preset.conditionValue = 0x01020304;
  preset.word0 = 0xA1B2C3D4;
  preset.byte44 = 0x44;
  LoadRecords(PresetRecordBlock({{134, preset}}));
  const PresetRecord& r = *guest::View<PresetRecord>(GetPresetRecord(134));
  EXPECT_EQ(r.words0[0], 0xA1B2C3D4u);
  EXPECT_EQ(r.conditionValue, 0x01020304u);
  EXPECT_EQ(r.bytes44[0], 0x44u) << "copied as stored";
  EXPECT_EQ(r.loaded, 1u);
  EXPECT_EQ(GetPresetValue16(134), 0xBEEFu);
  EXPECT_EQ(GetPresetPairFirst(134, 0), 7u);
  EXPECT_EQ(GetPresetPairSecond(134, 5), -2);
  EXPECT_EQ(guest::View<PresetRecord>(GetPresetRecord(0))->loaded, 1u);
  // Indexes outside the table.
  EXPECT_EQ(GetPresetRecord(135), 0u);
  EXPECT_EQ(GetPresetAuxRecord(135), 0u);
  EXPECT_EQ(GetPresetValue16(0xFFFFFFFF), 0u);
  EXPECT_EQ(GetPresetPairFirst(134, 6), 0u);
  EXPECT_EQ(GetPresetPairSecond(135, 0), 0);
  EXPECT_EQ(CheckPresetCondition(0, 135), 0u);
}

TEST_F(PresetTableTest, AuxiliaryRecordsMakeTheSaveEntries) {
  std::memset(SaveDataB->presetEntries, 0xAA, sizeof(SaveDataB->presetEntries));
  LoadAux(PresetAuxBlock({{3, 0x85}, {4, 0x03}}));
  EXPECT_EQ(Entry(3), (Entry7{0, 5, 1, 4, 88, 102, 90}));
  EXPECT_EQ(Entry(4), (Entry7{0, 3, 1, 4, 88, 102, 90}));
  EXPECT_EQ(Entry(134), (Entry7{0, 134 & 0x7F, 1, 4, 88, 102, 90}));
  EXPECT_EQ(guest::Load8(GetSaveDataExtra() + 2394 + 7 * 3 + 1), 5u);
  // Entry 135, at +3339, the packed defaults.
  EXPECT_EQ(Entry(135), (Entry7{0, 1, 0, 4, 88, 102, 90}));
  EXPECT_EQ(guest::Load8(GetSaveDataExtra() + 3339 + 4), 88u);
  EXPECT_EQ(SaveDataB->pad_0D12[0], 0u) << "nothing past the last entry";
}

TEST_F(PresetTableTest, ACopiedChoiceComesFromTheRecordOrTheSavedPair) {
  LoadAux(PresetAuxBlock({{3, 0x85}, {4, 0x03}, {130, 0x06}}));
  for (const auto& [a, b] : {std::pair<u8, u8>{0, 0}, {7, 9}, {0, 0x7F}}) {
    EXPECT_EQ(Copied(3, a, b)[2], 0x05u) << "fixed by the record";
  }
  EXPECT_EQ(Copied(4, 0, 9)[2], 1u);
  EXPECT_EQ(Copied(4, 7, 9)[2], 0u);
  SetObjectTableHeader(1);
  EXPECT_EQ(Copied(4, 7, 9)[2], 9u) << "a ready object table takes the pair's second byte";
  EXPECT_EQ(Copied(4, 0, 0x88)[2], 0x08u);
  // Every byte loses bit 7: record 130 holds 130 (0x82) in its other bytes.
  const auto bytes = Copied(130, 0, 0);
  EXPECT_EQ(bytes[0], 0x02u);
  EXPECT_EQ(bytes[63], 0x02u);
  // Outside the table nothing is written.
  EXPECT_EQ(Copied(135, 0, 0)[0], 0xEEu);
}

TEST_F(PresetTableTest, ConditionsByKind) {
  PresetFields always, byKey, byValue, other;
  byKey.conditionKind = 1;
  byValue.conditionKind = 2;
  byValue.conditionValue = 40;
  other.conditionKind = 3;
  LoadRecords(PresetRecordBlock({{0, always}, {1, byKey}, {2, byValue}, {3, other}}));
  EXPECT_EQ(CheckPresetCondition(99, 0), 1u);
  EXPECT_EQ(CheckPresetCondition(12, 1), 0u) << "no byte-key record";
  const Bytes keys = ByteKeyBlock({{.key = 12, .unlock = 1}, {.key = 13, .unlock = 0}});
  LoadByteKeyRecords(Place(kSecondBlockAddress, keys), static_cast<u32>(keys.size()));
  EXPECT_EQ(CheckPresetCondition(12, 1), 1u);
  EXPECT_EQ(CheckPresetCondition(13, 1), 0u);
  EXPECT_EQ(CheckPresetCondition(40, 2), 1u);
  EXPECT_EQ(CheckPresetCondition(41, 2), 0u);
  EXPECT_EQ(CheckPresetCondition(0, 3), 0u);
}

TEST_F(PresetTableTest, SettingsDefaultsAndTheirPackedForm) {
  guest::StackFrame frame;
  const u32 settings = frame.Alloc(kSettingsRecordSize);
  std::memset(guest::HostAddress(settings), 0xCC, kSettingsRecordSize);
  InitPresetSettings(settings, 0x1234);
  const u8* s = guest::HostAddress(settings);
  const struct {
    u32 from, to;
    u8 value;
  } runs[] = {{0, 0, 0},   {1, 1, 1},   {2, 2, 0},   {3, 3, 1},   {4, 13, 0},  {14, 16, 1}, {17, 17, 10},
              {18, 20, 0}, {21, 21, 4}, {22, 22, 88}, {23, 23, 102}, {24, 24, 90}, {25, 28, 1}, {29, 29, 0},
              {30, 30, 1}, {31, 37, 2}, {38, 43, 0}, {44, 45, 1}, {46, 46, 0}, {47, 53, 7}, {54, 59, 1},
              {60, 66, 0}, {67, 68, 1}, {69, 70, 0}, {71, 71, 1}, {72, 72, 5}, {73, 73, 0}, {74, 75, 1}};
  for (const auto& run : runs) {
    for (u32 b = run.from; b <= run.to; ++b) EXPECT_EQ(s[b], run.value) << "settings byte " << b;
  }
  const u32 entry = frame.Alloc(kPresetSaveEntrySize);
  InitDefaultPresetEntry(entry);
  EXPECT_EQ(guest::Load32(entry), 0x00010004u);
  EXPECT_EQ(guest::Load8(entry + 6), 90u);

  // Unpacking after packing gives back bytes 0-2 and 21-24 and leaves the rest.
  const u32 other = frame.Alloc(kSettingsRecordSize);
  for (u32 b = 0; b < kSettingsRecordSize; ++b) guest::Store8(settings + b, static_cast<u8>(b + 1));
  std::memset(guest::HostAddress(other), 0xCC, kSettingsRecordSize);
  PackPresetSettings(entry, settings);
  UnpackPresetSettings(other, entry);
  for (u32 b = 0; b < kSettingsRecordSize; ++b) {
    const bool packed = b <= 2 || (b >= 21 && b <= 24);
    EXPECT_EQ(guest::Load8(other + b), packed ? b + 1 : 0xCCu) << "settings byte " << b;
  }
}

TEST_F(PresetTableTest, ShortBlocksAreRefused) {
  PresetFields preset;
  preset.value16 = 5;
  LoadRecords(PresetRecordBlock({{0, preset}}));
  LoadAux(PresetAuxBlock({{0, 0x81}}));
  std::memset(SaveDataB->presetEntries, 0xAA, sizeof(SaveDataB->presetEntries));
  preset.value16 = 6;
  LoadRecords(PresetRecordBlock({{0, preset}}, kPresetCount - 1));
  LoadAux(PresetAuxBlock({{0, 0x82}}, kPresetCount - 1));
  Bytes shortByOne = PresetAuxBlock({{0, 0x82}});
  shortByOne.pop_back();
  LoadAux(shortByOne);
  LoadPresetRecords(0, 9728);
  EXPECT_EQ(GetPresetValue16(0), 5u);
  EXPECT_EQ(guest::View<PresetAuxRecord>(GetPresetAuxRecord(0))->choice, 0x81u);
  EXPECT_EQ(SaveDataB->presetEntries[0][1], 0xAAu) << "the save entries stay too";
  EXPECT_GE(capture_.Messages("entity").size(), 4u);
}

TEST_F(PresetTableTest, TheSlotSetUpReadsPresetsOrEmptyRecords) {
  guest::StackFrame frame;
  const u32 params = frame.Alloc(kSetupParamsSize);
  const u32 settings = frame.Alloc(kSettingsRecordSize);
  InitDefaultSettings(settings);
  EXPECT_EQ(guest::Load8(settings + 22), 88u);
  // Without the table: an empty record and zero parameters.
  const u32 empty = GetSetupRecord(0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(guest::View<PresetRecord>(empty)->conditionValue, 0u);
  std::memset(guest::HostAddress(params), 0x11, kSetupParamsSize);
  FillSetupParams(0, params, settings);
  EXPECT_EQ(guest::Load32(params), 0u);
  EXPECT_EQ(guest::Load8(params + 63), 0u);
  EXPECT_EQ(GetSelectionRosterId(5, 1), kNoSelectionRosterId);

  LoadRecords(PresetRecordBlock({}));
  LoadAux(PresetAuxBlock({{9, 0x02}}));
  EXPECT_EQ(GetSetupRecord(9), GetPresetRecord(9));
  EXPECT_EQ(GetSetupRecord(135), empty);
  FillSetupParams(9, params, settings);
  EXPECT_EQ(guest::Load8(params), 9u);
  EXPECT_EQ(guest::Load8(params + 2), 1u) << "settings byte 0 is 0: choice 1";
}

}  // namespace
}  // namespace game
