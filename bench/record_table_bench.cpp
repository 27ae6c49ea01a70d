// What the record tables' look-ups cost, which the screens and the save bookkeeping ask constantly:
// the availability of items 0..87, the byte-key record of each of 64 keys, and the grid table's
// item of each of 1,000 keys in a 200-item cell, each beside std::find over a host vector of the
// same keys (the available item ids, the records' keys, the cell's keys) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tables/item_id_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/save/progress_model.h"
#include "tools/pack_builder.h"

namespace {

using game::record_table_testing::Bytes;

constexpr u32 kItems = 88;
constexpr u32 kEntries = 1040;
constexpr u32 kKeys = 64;
constexpr u32 kGridCellItems = 200;
constexpr u32 kGridKeysAsked = 1000;
constexpr u32 kBenchGridColumn = 4;

void PrepareTables() {
  bench::PrepareConsoleImage();
  game::heap_testing::CreateHeapsInRegion({2048, 2048}, 8);
  game::SetThreadHeapIndex(0);
}

// Items 0..87: every third absent, every fifth available from the start, the saved flags mixed.
struct HostItem {
  u8 present;
  u8 defaults;
};
std::vector<HostItem> MakeItems() {
  std::vector<HostItem> items(kEntries, HostItem{0, 0});
  for (u32 id = 0; id < kItems; ++id) items[id] = {static_cast<u8>(id % 3 != 0), static_cast<u8>(id % 5 == 0 ? 8 : 0)};
  return items;
}

void BM_ItemIdAvailability(benchmark::State& state) {
  PrepareTables();
  const std::vector<HostItem> items = MakeItems();
  std::vector<game::record_table_testing::ItemEntrySpec> entries(kEntries);
  for (u32 id = 0; id < kEntries; ++id) entries[id] = {items[id].present, items[id].defaults, 0};
  const Bytes block = game::record_table_testing::ItemEntryBlock(entries);
  game::LoadItemIdEntries(game::record_table_testing::Place(game::record_table_testing::kBlockAddress, block),
                          static_cast<u32>(block.size()));
  std::vector<u8> saved(kItems);
  for (u32 id = 0; id < kItems; ++id) saved[id] = game::SaveDataB->itemFlags[id] = static_cast<u8>(id % 4);
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    u32 available = 0;
    for (u32 id = 0; id < kItems; ++id) available += game::IsItemIdAvailable(id, 1);
    benchmark::DoNotOptimize(available);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  // The host's way: the ids of the available items in a vector, each id looked for with std::find.
  std::vector<u32> availableIds;
  for (u32 id = 0; id < kItems; ++id) {
    if (items[id].present != 0 && ((items[id].defaults & 8) != 0 || (saved[id] & 1) != 0)) availableIds.push_back(id);
  }
  const double anchor = bench::NanosPerRun(state.iterations(), [&] {
    u32 available = 0;
    for (u32 id = 0; id < kItems; ++id) {
      benchmark::DoNotOptimize(id);
      available += std::find(availableIds.begin(), availableIds.end(), id) != availableIds.end() ? 1 : 0;
    }
    benchmark::DoNotOptimize(available);
  });
  state.SetItemsProcessed(state.iterations() * kItems);
  bench::ReportTimeRatio(state, ours, anchor, "ratio_to_find");
}
BENCHMARK(BM_ItemIdAvailability);

void BM_ByteKeyLookUp(benchmark::State& state) {
  PrepareTables();
  // 64 records with distinct keys in a shuffled order; each look-up asks every key once.
  std::vector<u8> keys(kKeys);
  for (u32 i = 0; i < kKeys; ++i) keys[i] = static_cast<u8>(3 * i + 1);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
  std::vector<game::record_table_testing::ByteKeySpec> records;
  for (u8 key : keys) records.push_back({.key = key, .byte24 = 1});
  const Bytes block = game::record_table_testing::ByteKeyBlock(records);
  game::LoadByteKeyRecords(game::record_table_testing::Place(game::record_table_testing::kBlockAddress, block),
                           static_cast<u32>(block.size()));
  std::vector<u8> asked = keys;
  std::sort(asked.begin(), asked.end());
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    u32 found = 0;
    for (u8 key : asked) found += game::FindByteKeyRecord(key) != 0 ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  const double anchor = bench::NanosPerRun(state.iterations(), [&] {
    u32 found = 0;
    for (u8 key : asked) {
      benchmark::DoNotOptimize(key);
      found += std::find(keys.begin(), keys.end(), key) != keys.end() ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  });
  state.SetItemsProcessed(state.iterations() * kKeys);
  bench::ReportTimeRatio(state, ours, anchor, "ratio_to_find");
}
BENCHMARK(BM_ByteKeyLookUp);

// A grid table whose cell (0, 4) holds 200 items with shuffled distinct keys; the keys asked are
// 1,000 draws of which about one in five is not in the cell (a missing key scans the whole cell).
struct GridBench {
  std::vector<u16> cellKeys;
  std::vector<u16> asked;
};
GridBench PrepareGrid() {
  PrepareTables();
  GridBench g;
  for (u32 i = 0; i < kGridCellItems; ++i) g.cellKeys.push_back(static_cast<u16>(7 * i + 3));
  std::mt19937 random(11);
  std::shuffle(g.cellKeys.begin(), g.cellKeys.end(), random);
  std::vector<game::record_table_testing::GridItemSpec> items;
  for (u16 key : g.cellKeys) items.push_back({key});
  const u32 itemsKey = *game::GridItemKeyBase + kBenchGridColumn;
  const Bytes set = sample_data::PackBuilder().Add(itemsKey, game::record_table_testing::GridItemBlock(items)).Build();
  const Bytes pack = sample_data::PackBuilder().Add(0, set).Build();
  game::LoadGridTable(game::record_table_testing::Place(game::record_table_testing::kBlockAddress, pack),
                      static_cast<u32>(pack.size()));
  for (u32 i = 0; i < kGridKeysAsked; ++i) g.asked.push_back(static_cast<u16>(random() % (kGridCellItems * 7 * 5 / 4)));
  return g;
}

template <typename LookUp>
void RunGridBench(benchmark::State& state, LookUp lookUp) {
  const GridBench g = PrepareGrid();
  const u32 table = *game::GridTableInstance;
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    u32 sum = 0;
    for (u16 key : g.asked) sum += lookUp(table, key);
    benchmark::DoNotOptimize(sum);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  const double anchor = bench::NanosPerRun(state.iterations(), [&] {
    u32 sum = 0;
    for (u16 key : g.asked) {
      benchmark::DoNotOptimize(key);
      const auto at = std::find(g.cellKeys.begin(), g.cellKeys.end(), key);
      sum += at != g.cellKeys.end() ? static_cast<u32>(at - g.cellKeys.begin()) : 0;
    }
    benchmark::DoNotOptimize(sum);
  });
  state.SetItemsProcessed(state.iterations() * kGridKeysAsked);
  bench::ReportTimeRatio(state, ours, anchor, "ratio_to_find");
}

void BM_GridFindItem(benchmark::State& state) {
  RunGridBench(state, [](u32 table, u16 key) { return game::GridTable::FindItem(table, 0, kBenchGridColumn, key); });
}
BENCHMARK(BM_GridFindItem);

void BM_GridGetItemIndex(benchmark::State& state) {
  RunGridBench(state,
               [](u32 table, u16 key) { return game::GridTable::GetItemIndex(table, 0, kBenchGridColumn, key); });
}
BENCHMARK(BM_GridGetItemIndex);

}  // namespace
