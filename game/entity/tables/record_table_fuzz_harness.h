// Feeds untrusted bytes to the record tables' load callbacks (byte-key records, item-id entries
// and links, preset main and auxiliary records, the grid table, the chance table set, the id lists,
// the notice table and the value profiles), then runs the tables' look-ups, the
// obtaining of items with their links and the copies of presets over whatever was loaded. The
// input's first byte picks the callback, the rest is the block. Checks that nothing was written
// outside the input and the output buffers and that every heap block was given back once the
// tables are released. Shared by the fuzz target (record_table_fuzz.cpp) and the bounded
// random-mutation test.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/entity/data/chance_table_set.h"
#include "game/entity/play_state.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tables/id_list_set.h"
#include "game/entity/tables/notice_table.h"
#include "game/entity/tables/value_profile_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/item_id_table.h"
#include "game/entity/tables/preset_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/save/progress_model.h"
#include "game/system/pack_fuzz_harness.h"
#include "testing/pack_builder.h"
#include "runtime/memory/guest_memory.h"

namespace game::record_table_fuzzing {

using pack_fuzzing::kDestinationAddress;
using pack_fuzzing::kHeapsUsed;
using pack_fuzzing::kInputAddress;
using pack_fuzzing::kMaxInput;
using pack_fuzzing::PrepareHeaps;
using record_table_testing::Bytes;

inline constexpr u32 kLoaders = 10;
// The chance table set and a candidate list, outside the input and output buffers.
inline constexpr u32 kFuzzChanceSet = record_table_testing::kSecondBlockAddress;
inline constexpr u32 kFuzzCandidateList = record_table_testing::kSecondBlockAddress + 0x100;
// The tuning tables whose id lists, notices and value profiles are loaded.
inline constexpr u32 kFuzzTuningTables = record_table_testing::kSecondBlockAddress + 0x1000;
inline constexpr u32 kOutputSize = 256;
inline constexpr u32 kItemIdsTried = 1100;

// The tables back to nothing, their blocks freed.
inline void ReleaseTables() {
  FreeHeapBlock(ByteKeyRecords->records, kHeapBlockArray);
  *ByteKeyRecords = ByteKeyTable{};
  if (const u32 table = *ItemIdTable) {
    FreeHeapBlock(guest::View<IdTable>(table)->entries, kHeapBlockArray);
    FreeHeapBlock(guest::View<IdTable>(table)->links, kHeapBlockArray);
    FreeHeapBlock(table, kHeapBlockObject);
    *ItemIdTable = 0;
  }
  FreeHeapBlock(*PresetTablePtr, kHeapBlockObject);
  *PresetTablePtr = 0;
  if (const u32 grid = *GridTableInstance) {
    GridTable::Release(grid);
    FreeHeapBlock(grid, kHeapBlockObject);
    *GridTableInstance = 0;
  }
  ChanceTableSet::Release(kFuzzChanceSet);
  ChanceTableSet::Construct(kFuzzChanceSet);
  if (*TuningTablesInstance == kFuzzTuningTables) {
    IdListSet::Release(GetTuningIdListSet());
    ReleaseRecordArray(GetTuningNoticeTable());
    ReleaseRecordArray(GetTuningValueProfiles());
    *TuningTablesInstance = 0;
  }
}

inline void RunTuningBlockLookUps() {
  const u32 set = GetTuningIdListSet();
  for (u32 k = 0; k < 6; ++k) {
    for (u32 i = 0; i < 4; ++i) {
      if (const u32 entry = IdListSet::GetEntry(set, k / 2, k % 2, i)) {
        const IdListEntry* e = guest::View<IdListEntry>(entry);
        for (u32 item = 0; item < e->itemCount; ++item) guest::Load16(e->items + item * kIdListItemSize + 50);
      }
    }
    for (s32 id = -2; id < 12; id += 3) IdListSet::FindEntry(set, id, k / 2, k % 2);
  }
  for (u32 key = 0; key < 8; ++key) FindNoticeEntry(key, key + 1);
  for (u32 i = 0; i < 5; ++i) {
    if (const u32 profile = GetValueProfile(GetTuningValueProfiles(), i)) guest::Load32(profile + 128);
  }
}

inline void RunGridLookUps() {
  const u32 grid = *GridTableInstance;
  for (u32 row = 0; row < 3; ++row) {
    for (u32 column = 0; column < 12; ++column) {
      for (s32 mode = 0; mode < 3; mode += 2) {
        GridTable::SelectCell(grid, static_cast<s32>(row), static_cast<s32>(column), mode, 0);
        const u32 count = GridTable::GetSelectionCount(grid);
        for (u32 i = 0; i <= count && i < 4; ++i) GridTable::GetSelectedKey(grid, i);
      }
      for (u32 key = 0; key < 12; key += 3) {
        GridTable::FindItem(grid, row, column, key);
        GridTable::GetItemParams(grid, row, column, key);
        GridTable::HasItem(grid, row, column, key);
        GridTable::GetItemKey(grid, row, column, key);
      }
    }
  }
}

inline void RunChanceLookUps() {
  const u8 cursor = *RandomByteCursor;
  for (u32 group = 0; group < 4; ++group) {
    for (u32 record = 0; record < 6; ++record) ChanceTableSet::DrawCandidates(kFuzzChanceSet, group, record, kDestinationAddress);
    for (u32 key = 0; key < 8; ++key) ChanceTableSet::FindRecordIndex(kFuzzChanceSet, group, key);
    ChanceTableSet::FillCandidateList(kFuzzChanceSet, kFuzzCandidateList, group, 9, group, 4);
  }
  *RandomByteCursor = cursor;
}

inline void RunLookUps() {
  const u32 out = kDestinationAddress;
  for (u32 key = 0; key < 260; key += 3) {
    FindByteKeyRecord(key);
    MapByteKeyAlias(key);
    GetByteKeyRecordByte24(key);
    GetByteKeyRecordByte27(key);
    GetByteKeyRecordByte28(key);
    IsByteKeyRecordUnlocked(key);
    CheckPresetCondition(key, key % 140);
  }
  for (u32 id = 0; id < kItemIdsTried; ++id) IsItemIdAvailable(id, id & 0xFF);
  for (u32 id = 0; id < 100; ++id) MarkItemIdObtained(id, 1 + (id & 6));
  for (u32 id = 0; id < 100; id += 7) PropagateItemLinks(id);
  ResetSavedItemFlags();
  for (u32 id = 95; id < 230; id += 4) IsIdRecordUnlocked(id);
  IdTable::SetFlags(*ItemIdTable, 1);
  IdTable::IsReady(*ItemIdTable);
  for (u32 i = 0; i < 140; i += 3) {
    GetPresetValue16(i);
    GetPresetPairFirst(i, i % 7);
    GetPresetPairSecond(i, i % 7);
    // The saved pair: the first two bytes of the output, left as the last copy made them.
    CopyPresetAuxRecord(i, out + 2, out);
    FillSetupParams(i, out + 80, out);
  }
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunRecordTableInput(const u8* data, size_t length) {
  if (length == 0) return "";
  const u32 size = static_cast<u32>(std::min<size_t>(length - 1, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = record_table_testing::HeapFreeBytes(h);
  pack_fuzzing::WriteGuards(kInputAddress, size);
  pack_fuzzing::WriteGuards(kDestinationAddress, kOutputSize);
  std::memset(guest::HostAddress(kDestinationAddress), 0, kOutputSize);
  guest::WriteBytes(kInputAddress, data + 1, size);
  // Content records for keys and items the seeds use, so that the content paths run.
  record_table_testing::InstallContentRecords({{3, 12, 0}, {3, 14, 2}, {1, 65, 2}, {5, 7, 2}, {3, 15, 2}});

  switch (data[0] % kLoaders) {
    case 0:
      LoadByteKeyRecords(kInputAddress, size);
      break;
    case 1:
      LoadItemIdEntries(kInputAddress, size);
      break;
    case 2:
      LoadItemLinks(kInputAddress, size);
      break;
    case 3:
      LoadPresetRecords(kInputAddress, size);
      break;
    case 5:
      LoadGridTable(kInputAddress, size);
      RunGridLookUps();
      break;
    case 6:
      ChanceTableSet::Load(kFuzzChanceSet, kInputAddress, size);
      RunChanceLookUps();
      break;
    case 7:
    case 8:
    case 9:
      std::memset(guest::HostAddress(kFuzzTuningTables), 0, sizeof(TuningTables));
      *TuningTablesInstance = kFuzzTuningTables;
      if (data[0] % kLoaders == 7) LoadTuningIdLists(kInputAddress, size);
      if (data[0] % kLoaders == 8) LoadTuningNotices(kInputAddress, size);
      if (data[0] % kLoaders == 9) LoadTuningValueProfiles(kInputAddress, size);
      RunTuningBlockLookUps();
      break;
    case 4:
      LoadPresetAuxRecords(kInputAddress, size);
      break;
  }
  RunLookUps();
  ReleaseTables();
  *ContentServiceInstance = 0;

  if (!pack_fuzzing::GuardsIntact(kInputAddress, size)) return "bytes around the input were written";
  if (!pack_fuzzing::GuardsIntact(kDestinationAddress, kOutputSize)) return "bytes around the output were written";
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (record_table_testing::HeapFreeBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

// One input: the loader's selector byte, then the block.
inline Bytes WithSelector(u8 selector, const Bytes& block) {
  Bytes input = {selector};
  input.insert(input.end(), block.begin(), block.end());
  return input;
}

// Well-formed blocks of every loader to start from.
inline std::vector<Bytes> SeedInputs() {
  using namespace record_table_testing;
  using testing_support::PackBuilder;
  std::vector<Bytes> seeds;
  seeds.push_back(WithSelector(0, ByteKeyBlock({{.key = 10, .alias = 1, .unlock = 1, .content = 1},
                                                {.key = 12, .alias = 2, .unlock = 1, .byte26 = 1, .content = 1},
                                                {.key = 2, .byte24 = 1, .byte27 = 1, .byte28 = 1}})));
  seeds.push_back(WithSelector(
      1, ItemEntryBlock(ItemEntries(1040, {{0, 0}, {1, 8}, {5, 0}, {6, 0}, {72, 0}, {73, 0}, {1015, 0}, {1035, 0}}))));
  seeds.push_back(WithSelector(2, ItemLinkBlock({{5, {6, 0, 1}}, {6, {5, 72}}, {0, {73, 87, 88}}})));
  PresetFields byKey;
  byKey.conditionKind = 1;
  byKey.pairs[2][1] = 0xF0;
  PresetFields byValue;
  byValue.conditionKind = 2;
  byValue.conditionValue = 9;
  seeds.push_back(WithSelector(3, PresetRecordBlock({{0, byKey}, {134, byValue}})));
  seeds.push_back(WithSelector(4, PresetAuxBlock({{0, 0x85}, {1, 0x03}})));
  // Host key values: the seeds are written before console memory exists.
  constexpr u32 kCell03Items = kGridItemKeyBaseValue + 3;
  constexpr u32 kCell110Items = kGridItemKeyBaseValue + kGridRowKeyStrideValue + 10;
  const Bytes gridSet = PackBuilder()
                            .Add(kCell03Items, GridItemBlock({{1}, {2, 1}, {3}}, 4))
                            .Add(kGridParamKeyBaseValue + 3, GridParamBlock(2))
                            .Add(kCell110Items, GridItemBlock({{7}}))
                            .Add(kGridBlockKeyValue, Bytes(240, 0x11))
                            .Build();
  seeds.push_back(WithSelector(5, PackBuilder().Add(0, gridSet).Add(1, PackBuilder().Add(kCell03Items, GridItemBlock({{4}})).Build()).Build()));
  seeds.push_back(WithSelector(
      6, PackBuilder()
             .Add(0, ChanceGroupEntry({{1, {{0, 100}, {3, 50}}}, {2, {{1, 100}, {2, 100}, {4, 100}, {6, 90}}}, {3}}))
             .Add(1, ChanceGroupEntry({}))
             .Build()));
  const Bytes idList = PackBuilder().Add(0, IdListEntryBlock(3, {{1, 2}, {5, 3}})).Add(1, IdListEntryBlock(4, {})).Build();
  seeds.push_back(WithSelector(7, PackBuilder()
                                      .Add(kIdListKeyValues[0][0], idList)
                                      .Add(kIdListKeyValues[1][0], testing_support::ZlibEntry(idList))
                                      .Add(kIdListKeyValues[1][1], IdListEntryBlock(9, {{7, 1}}))
                                      .Build()));
  seeds.push_back(WithSelector(8, Bytes{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
  seeds.push_back(WithSelector(9, PackBuilder().Add(0, ValueProfileBlock(1)).Add(1, ValueProfileBlock(2)).Build()));
  return seeds;
}

}  // namespace game::record_table_fuzzing
