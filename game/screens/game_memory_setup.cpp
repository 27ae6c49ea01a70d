#include "game/screens/game_memory_setup.h"

#include "game/app/game_instance.h"
#include "game/app/memory_categories.h"
#include "game/app/memory_hooks.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_creation.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kMiB = 1024;  // in KiB

// The hooks' set-up words, in order.
constexpr u32 kFileCacheBytes = 4 * 1024 * 1024;
constexpr u32 kPoolCount = 48;
constexpr u32 kWord4 = 1'572'864;
constexpr u32 kWindowBytes = 256 * 1024 * 1024;
constexpr u32 kGameBlockBytes = 222'298'112;

constexpr u32 kReconfiguredHeap = 46;

template <size_t N>
struct PairList {
  /*0x00*/ be<u32> words[2 * N];
};

template <size_t N>
constexpr PairList<N> MakePairs(const HeapIndexPair (&pairs)[N]) {
  PairList<N> list{};
  for (size_t i = 0; i < N; ++i) {
    list.words[2 * i] = pairs[i].heap;
    list.words[2 * i + 1] = static_cast<u32>(pairs[i].value);
  }
  return list;
}

// Heap sizes in KiB. The heaps that the category getters and the library routes name (3 to 7,
// 9 to 12, 39 to 42, and the 17- and 29-based ranges) all get room; the main heap and the heaps
// of the graphics libraries' routes are the largest. Heap 46 stays empty until the game proper
// begins and takes part of heap 47, the rest of the block (about 22 MiB).
constexpr HeapIndexPair kHeapSizes[46] = {
    {0, 24 * kMiB}, {1, 8 * kMiB},  {2, 8 * kMiB},  {3, 8 * kMiB},  {4, 4 * kMiB},  {5, 16 * kMiB}, {6, 16 * kMiB},
    {7, 8 * kMiB},  {8, 4 * kMiB},  {9, 4 * kMiB},  {10, 4 * kMiB}, {11, 4 * kMiB}, {12, 4 * kMiB}, {13, 2 * kMiB},
    {14, 2 * kMiB}, {15, 2 * kMiB}, {16, 2 * kMiB}, {17, 2 * kMiB}, {18, 2 * kMiB}, {19, 2 * kMiB}, {20, 2 * kMiB},
    {21, 2 * kMiB}, {22, 2 * kMiB}, {23, 2 * kMiB}, {24, 2 * kMiB}, {25, 2 * kMiB}, {26, 2 * kMiB}, {27, 2 * kMiB},
    {28, 2 * kMiB}, {29, 2 * kMiB}, {30, 2 * kMiB}, {31, 2 * kMiB}, {32, 2 * kMiB}, {33, 2 * kMiB}, {34, 2 * kMiB},
    {35, 2 * kMiB}, {36, 2 * kMiB}, {37, 2 * kMiB}, {38, 2 * kMiB}, {39, 8 * kMiB}, {40, 2 * kMiB}, {41, 2 * kMiB},
    {42, 8 * kMiB}, {43, 2 * kMiB}, {44, 2 * kMiB}, {45, 2 * kMiB},
};
// Pool sizes in KiB (218 MiB of the 256 MiB window; pool 47 has the rest). Pool 5 takes the
// graphics libraries' physical memory, pool 7 the video player's.
constexpr HeapIndexPair kPoolSizes[43] = {
    {0, 16 * kMiB}, {1, 4 * kMiB},  {2, 4 * kMiB},  {3, 16 * kMiB}, {4, 8 * kMiB},  {5, 64 * kMiB}, {6, 4 * kMiB},
    {7, 32 * kMiB}, {8, 2 * kMiB},  {9, 2 * kMiB},  {10, 2 * kMiB}, {11, 2 * kMiB}, {12, 2 * kMiB}, {13, 2 * kMiB},
    {14, 2 * kMiB}, {15, 2 * kMiB}, {16, 2 * kMiB}, {17, 2 * kMiB}, {18, 2 * kMiB}, {19, 2 * kMiB}, {20, 2 * kMiB},
    {21, 2 * kMiB}, {22, 2 * kMiB}, {23, 2 * kMiB}, {24, 2 * kMiB}, {25, 2 * kMiB}, {26, 2 * kMiB}, {27, 2 * kMiB},
    {28, 2 * kMiB}, {29, 2 * kMiB}, {30, 2 * kMiB}, {31, 2 * kMiB}, {32, 2 * kMiB}, {33, 2 * kMiB}, {34, 2 * kMiB},
    {35, 2 * kMiB}, {36, 2 * kMiB}, {37, 2 * kMiB}, {38, 2 * kMiB}, {39, 2 * kMiB}, {40, 2 * kMiB}, {41, 2 * kMiB},
    {42, 2 * kMiB},
};
constexpr HeapIndexPair kPhaseHeapSize[1] = {{kReconfiguredHeap, 8 * kMiB}};
constexpr HeapIndexPair kPhasePoolSize[1] = {{kReconfiguredHeap, 16 * kMiB}};

GUEST_DATA(PairList<46>, GameHeapSizePairs, guest::kDataSegment, MakePairs(kHeapSizes));
GUEST_DATA(PairList<43>, GamePoolSizePairs, guest::kDataSegment, MakePairs(kPoolSizes));
GUEST_DATA(PairList<1>, PhaseHeapSizePairs, guest::kDataSegment, MakePairs(kPhaseHeapSize));
GUEST_DATA(PairList<1>, PhasePoolSizePairs, guest::kDataSegment, MakePairs(kPhasePoolSize));

struct HeapTable {
  be<u32> words[kMemoryCategoryCount];
};

// The layout list of one region and its terminator.
void WriteLayout(u32 list, u32 start, u32 end, u32 size_table) {
  HeapRegionLayout* layout = guest::View<HeapRegionLayout>(list);
  layout[0] = HeapRegionLayout{start, end, size_table};
  layout[1] = HeapRegionLayout{0xFFFF'FFFF, 0xFFFF'FFFF, 0};
}

}  // namespace

u32 GameHeapEnd(u32 base, u32 size) { return base + (size & ~3u) - kGameHeapTopReserve; }

void ConfigureGameMemory() {
  const u32 heap_a = GetConstant5();
  const u32 heap_b = GetConstant6();
  const u32 heap_c = GetConstant7();
  guest::StackFrame frame;
  const u32 routes = frame.Alloc(10 * sizeof(XMemRouteRecord));
  const XMemRouteRecord records[10] = {
      {132, static_cast<s32>(heap_b), static_cast<s32>(heap_a)}, {130, static_cast<s32>(heap_b), static_cast<s32>(heap_a)},
      {151, static_cast<s32>(heap_b), static_cast<s32>(heap_a)}, {136, static_cast<s32>(heap_c), static_cast<s32>(heap_c)},
      {137, static_cast<s32>(heap_c), static_cast<s32>(heap_c)}, {138, static_cast<s32>(heap_a), static_cast<s32>(heap_a)},
      {128, 3, -1},                                               {129, 4, -1},
      {135, 3, -1},                                               {147, 3, -1},
  };
  for (u32 r = 0; r < 10; ++r) guest::View<XMemRouteRecord>(routes)[r] = records[r];
  const u32 block = frame.Alloc(sizeof(XMemGameBlock));
  const u32 config = frame.Alloc(sizeof(XMemConfig));
  XMemConfig& words = *guest::View<XMemConfig>(config);
  words.fileCacheBytes = kFileCacheBytes;
  words.poolCount = kPoolCount;
  words.word4 = kWord4;
  words.word5 = 0;
  words.windowBytes = kWindowBytes;
  words.gameBlockBytes = kGameBlockBytes;
  words.configWord = 0;
  XMemInitialize(config, block, routes, 10);

  const u32 heap_table = frame.Alloc(sizeof(HeapTable));
  BuildHeapIndexTable(heap_table, GameHeapSizePairs.address(), 46);
  const XMemGameBlock& game_block = *guest::View<XMemGameBlock>(block);
  const u32 layout = frame.Alloc(2 * sizeof(HeapRegionLayout));
  WriteLayout(layout, game_block.base, GameHeapEnd(game_block.base, game_block.size), heap_table);
  CreateHeaps(layout, kMemoryCategoryCount);

  const u32 pool_table = frame.Alloc(sizeof(HeapTable));
  BuildHeapIndexTable(pool_table, GamePoolSizePairs.address(), 43);
  SetThreadHeapIndex(0);
  XMemPartitionPools(pool_table);
}

void ReconfigureGameHeaps() {
  guest::StackFrame frame;
  const u32 heap_table = frame.Alloc(sizeof(HeapTable));
  BuildHeapIndexTable(heap_table, PhaseHeapSizePairs.address(), 1);
  const u32 layout = frame.Alloc(2 * sizeof(HeapRegionLayout));
  // The table is indexed by heap number; the re-creation reads it from the first heap it makes.
  WriteLayout(layout, 0, 0, heap_table + 4 * kReconfiguredHeap);
  RepartitionHeaps(kReconfiguredHeap, 0, layout, 1);

  const u32 saved = XMemGetConfigWord();
  const u32 table = GetGameObjectTable();
  if (table != 0 && guest::View<GameObjectTable>(table)->header[kGameObjectInGameWord] != 0) XMemSetConfigWord(0);
  const u32 pool_table = frame.Alloc(sizeof(HeapTable));
  BuildHeapIndexTable(pool_table, PhasePoolSizePairs.address(), 1);
  XMemRepartitionPools(pool_table + 4 * kReconfiguredHeap, kReconfiguredHeap);
  XMemSetConfigWord(saved);
}

void InitSlotSetupTail(u32 tail_address) {
  SlotSetupTail& tail = *guest::View<SlotSetupTail>(tail_address);
  tail.word0 = 0;
  for (SlotSetupTailEntry& entry : tail.entries) {
    entry.word0 = 0;
    entry.word1 = -1;
    for (auto& word : entry.zeros) word = 0;
    for (auto& id : entry.ids) id = kNoRecordId;
    for (auto& index : entry.indices) index = -1;
  }
  tail.entries[0].word0 = 11;
}

void ResetGameInstanceBlock(u32 block) {
  SlotSetupRecord& record = *guest::View<SlotSetupRecord>(block);
  for (SlotSetupPlayer& player : record.players) {
    player.word0 = 0;
    player.byte4 = 0;
    for (auto& id : player.ids) id = kNoRecordId;
    for (auto& two : player.twos) two = 2;
    for (u8& mark : player.marks) mark = 0xFF;
    for (auto& group : player.groups) {
      group.id = kNoRecordId;
      group.byte4 = 0;
      group.byte5 = 0;
    }
  }
}

void InitSlotSetupRecord(u32 record_address) {
  ResetGameInstanceBlock(record_address);
  SlotSetupRecord& record = *guest::View<SlotSetupRecord>(record_address);
  SlotSetupGroupBlock& block = record.groupBlock;
  for (u8& zero : block.zeros) zero = 0;
  for (u32 g = 0; g < 6; ++g) {
    SlotSetupGroupBlock::Group& group = block.groups[g];
    group.id = kNoRecordId;
    group.byte4 = 0;
    group.byte5 = 0;
    group.byte6 = 0;
    group.index = static_cast<u8>(g);
    group.byte8 = 0;
    group.flag = g == 5 ? 1 : 0;
  }
  InitSlotSetupTail(record_address + offsetof(SlotSetupRecord, tail));
}

void InitGameInstanceSlotRecord(u32 record) { InitSlotSetupRecord(record); }

void ClearWordPair(u32 pair) {
  WordPair& words = *guest::View<WordPair>(pair);
  words.first = 0;
  words.second = 0;
}

}  // namespace game
