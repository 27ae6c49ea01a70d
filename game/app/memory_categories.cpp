#include "game/app/memory_categories.h"

#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/screens/game_memory_setup.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kNameCount = 20;

// The heap names in the order they are given. Heap 7 is named twice, the second name stays.
struct HeapNameEntry {
  u32 heap;
  char text[12];
};
constexpr HeapNameEntry kHeapNames[kNameCount] = {
    {0, "Main"},    {1, "System"}, {2, "Pack"},   {3, "GfxLib"}, {4, "SndLib"},     {5, "Render"}, {6, "Texture"},
    {7, "Movie"},   {7, "Stream"}, {9, "Entity"}, {10, "Screen"}, {16, "Save"},      {29, "Effect"}, {37, "Font"},
    {40, "Task"},   {38, "Text"},  {42, "Scene"}, {17, "Player"}, {25, "Navigation"}, {47, "Temp"},
};

struct HeapNameTexts {
  char texts[kNameCount][12];
};
constexpr HeapNameTexts MakeHeapNameTexts() {
  HeapNameTexts t{};
  for (u32 i = 0; i < kNameCount; ++i) {
    for (u32 c = 0; c < 12; ++c) t.texts[i][c] = kHeapNames[i].text[c];
  }
  return t;
}
GUEST_DATA(HeapNameTexts, HeapNameStrings, guest::kDataSegment, MakeHeapNameTexts());

}  // namespace

void RegisterMemoryCategories() {
  ConfigureGameMemory();
  for (u32 i = 0; i < kNameCount; ++i) {
    // A name for a heap that does not exist is ignored.
    SetHeapName(kHeapNames[i].heap, HeapNameStrings.address() + i * 12);
  }
}

void BuildHeapIndexTable(u32 table, u32 pairs, u32 pair_count) {
  for (u32 k = 0; k < kMemoryCategoryCount; ++k) guest::Store32(table + 4 * k, 0);
  guest::Store32(table + 4 * (kMemoryCategoryCount - 1), 0xFFFF'FFFF);
  for (u32 p = 0; p < pair_count; ++p) {
    const u32 heap = guest::Load32(pairs + 8 * p);
    const u32 value = guest::Load32(pairs + 8 * p + 4);
    if (heap >= kMemoryCategoryCount) {
      zix::AppLog().warn("Heap table pair {} names heap {}; there are {}", p, heap, kMemoryCategoryCount);
      continue;
    }
    guest::Store32(table + 4 * heap, value);
  }
}

void ReconfigureUpperMemory() { ReconfigureGameHeaps(); }

u32 GetConstant5() { return 5; }
u32 GetConstant6() { return 6; }
u32 GetConstant7() { return 7; }
u32 GetConstant9() { return 9; }
u32 GetConstant10() { return 10; }
u32 GetConstant11() { return 11; }
u32 GetConstant12() { return 12; }
u32 ReturnThirtyNine() { return 39; }
GUEST_FUNCTION(0x82112688, ReturnThirtyNine);
u32 GetConstant40() { return 40; }
u32 GetConstant41() { return 41; }
u32 GetConstant42() { return 42; }
u32 AddSeventeen(u32 value) { return value + 17; }
u32 AddTwentyNine(u32 value) { return value + 29; }
u32 GetLastHeapIndexStub() { return GetLastHeapIndex(); }

}  // namespace game
