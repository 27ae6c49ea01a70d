// Test support for the game set-up records: the slot set-up's fixture with a fresh set, built-in
// id records to list and confirm, and definitions in the preset table. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/entity/tables/preset_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/framework/setup/setup_test_support.h"
#include "game/screens/setup/setup_record_set.h"
#include "runtime/memory/guest_memory.h"

namespace game::setup_record_testing {

// Where tests put texts and lists.
inline constexpr u32 kTextAddress = 0x4100'0000;
inline constexpr u32 kListAddress = 0x4110'0000;

class SetupRecordTest : public setup_testing::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    set_ = NewSetupRecordSet();
    ASSERT_NE(set_, 0u);
  }
  void TearDown() override {
    *PresetTablePtr = 0;
    SetupTest::TearDown();
  }

  SetupRecordSet& Set() const { return *SetupRecordSetAt(set_); }
  SetupRecord& Rec() const { return *guest::View<SetupRecord>(SetupRecordSet::GetCurrentRecord(set_)); }
  ParticipantEntry& Entry(u32 i) const { return Rec().entries[i]; }

  // A built-in record for `id` (100..224 are enabled without a gate), zero-filled, its group key
  // `group` and display key `key`.
  static IdRecord& BuiltIn(u32 id, u32 templateIndex, s16 group = 0, s16 key = 0) {
    (*IdRecordMap)[id] = static_cast<u16>(templateIndex);
    std::memset(SaveTemplateBlock->firstParts[templateIndex], 0, kIdRecordSize);
    IdRecord& r = *guest::View<IdRecord>(LookupIdRecord(id));
    r.value400 = group;
    r.displayKey = key;
    return r;
  }

  static u32 Text(const std::string& text, u32 at = kTextAddress) {
    std::memcpy(guest::HostAddress(at), text.c_str(), text.size() + 1);
    return at;
  }

  // Definitions of the preset table: each {id, preset}.
  static void LoadDefinitions(const std::vector<std::pair<u32, record_table_testing::PresetFields>>& presets) {
    using namespace record_table_testing;
    const Bytes records = PresetRecordBlock(presets);
    LoadPresetRecords(Place(kBlockAddress, records), static_cast<u32>(records.size()));
  }

  // A definition of `count` participants whose groups are {side, kind}.
  static record_table_testing::PresetFields Definition(const std::vector<std::pair<u8, u8>>& groups) {
    record_table_testing::PresetFields preset;
    preset.value16 = static_cast<u16>(groups.size());
    for (size_t j = 0; j < groups.size() && j < 6; ++j) {
      preset.pairs[j][0] = groups[j].first;
      preset.pairs[j][1] = groups[j].second;
    }
    return preset;
  }

  u32 set_ = 0;
};

}  // namespace game::setup_record_testing
