// The game's memory categories: 48 game heaps, numbered 0 to 47, each also a physical pool of the
// allocation hooks. Code that wants its objects in a category makes that heap current around the
// allocation; the getters below name the fixed heap of each category.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kMemoryCategoryCount = 48;

// A (heap number, value) pair of the lists BuildHeapIndexTable reads.
struct HeapIndexPair {
  u32 heap;
  s32 value;
};

// The first step of the main game thread: lays out memory (hooks, heaps, pools) and names the heaps.
void RegisterMemoryCategories();

// Fills the 48 words at `table`: 0, the last -1, then each pair's value at its heap number (a
// later pair wins). Pairs naming a heap of 48 or above are skipped with a warning.
void BuildHeapIndexTable(u32 table, u32 pairs, u32 pair_count);

// At the game's first phase: rebuilds the upper heaps and pools.
void ReconfigureUpperMemory();

u32 GetConstant5();
u32 GetConstant6();
u32 GetConstant7();
u32 GetConstant9();
u32 GetConstant10();
u32 GetConstant11();
u32 GetConstant12();
u32 ReturnThirtyNine();
u32 GetConstant40();
u32 GetConstant41();
u32 GetConstant42();
u32 AddSeventeen(u32 value);
u32 AddTwentyNine(u32 value);
u32 GetLastHeapIndexStub();

}  // namespace game
