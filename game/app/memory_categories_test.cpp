#include "game/app/memory_categories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/game_instance.h"
#include "game/app/memory_hooks.h"
#include "game/app/memory_test_support.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/screens/game_memory_setup.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

using memory_testing::GameMemoryTest;
using memory_testing::kMiB;
using memory_testing::PoolRecord;

using MemoryCategoriesTest = GameMemoryTest;

std::string HeapName(u32 heap) {
  const char* name = (*HeapRecords)[heap].name;
  return std::string(name, strnlen(name, 8));
}

TEST_F(MemoryCategoriesTest, RegistrationMakes48NamedHeapsInTheGameBlock) {
  EXPECT_EQ(*HeapCount, 48u);
  EXPECT_EQ(GetThreadHeapIndex(), 0u);
  EXPECT_EQ(GetLastHeapIndexStub(), 47u);
  const XMemState& state = *XMemAllocatorState;
  EXPECT_EQ((*HeapRecords)[0].end, GameHeapEnd(state.gameBlock, state.gameBlockSize));
  EXPECT_EQ((*HeapRecords)[47].base, u32{state.gameBlock});
  const std::vector<std::pair<u32, std::string>> names = {
      {0, "Main"},    {1, "System"},  {2, "Pack"},   {3, "GfxLib"},  {4, "SndLib"}, {5, "Render"},  {6, "Texture"},
      {7, "Stream"},  {9, "Entity"},  {10, "Screen"}, {16, "Save"},  {29, "Effect"}, {37, "Font"},  {40, "Task"},
      {38, "Text"},   {42, "Scene"},  {17, "Player"}, {25, "Navigat"}, {47, "Temp"}, {8, ""},       {46, ""}};
  for (const auto& [heap, name] : names) EXPECT_EQ(HeapName(heap), name) << heap;

  // Every heap a getter or a route names has room; heap 46 waits for the game proper.
  for (u32 heap : {0u, 3u, 4u, GetConstant5(), GetConstant6(), GetConstant7(), GetConstant9(), GetConstant10(),
                   GetConstant11(), GetConstant12(), ReturnThirtyNine(), GetConstant40(), GetConstant41(),
                   GetConstant42(), AddSeventeen(0), AddSeventeen(12), AddTwentyNine(0), AddTwentyNine(16), 47u}) {
    const HeapRecord& record = (*HeapRecords)[heap];
    EXPECT_GE(record.end - record.base, 2 * kMiB) << heap;
    EXPECT_EQ(heap_testing::CheckHeap(heap), "") << heap;
  }
  EXPECT_EQ((*HeapRecords)[46].end, (*HeapRecords)[46].base);
}

TEST_F(MemoryCategoriesTest, GettersAnswerTheirNumbers) {
  const std::vector<std::pair<u32, u32>> answers = {
      {GetConstant5(), 5},   {GetConstant6(), 6},   {GetConstant7(), 7},     {GetConstant9(), 9},
      {GetConstant10(), 10}, {GetConstant11(), 11}, {GetConstant12(), 12},   {ReturnThirtyNine(), 39},
      {GetConstant40(), 40}, {GetConstant41(), 41}, {GetConstant42(), 42},   {AddSeventeen(3), 20},
      {AddTwentyNine(3), 32}};
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i].first, answers[i].second) << i;
  EXPECT_EQ(guest::Call<u32>(0x82112688), 39u);
}

TEST_F(MemoryCategoriesTest, HeapIndexTables) {
  struct Case {
    std::vector<HeapIndexPair> pairs;
    std::vector<std::pair<u32, s32>> expected;  // beside: every other word 0, word 47 -1
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{{47, 512}}, {{47, 512}}},
      {{{3, 10}, {3, 20}, {0, -1}}, {{3, 20}, {0, -1}}},
      {{{48, 5}, {5, 6}}, {{5, 6}}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    guest::StackFrame frame;
    const u32 table = frame.Alloc(48 * 4);
    for (u32 k = 0; k < 48; ++k) guest::Store32(table + 4 * k, 0xAAAA'AAAA);
    const u32 pairs = frame.Alloc(8 * static_cast<u32>(cases[c].pairs.size() + 1));
    for (size_t p = 0; p < cases[c].pairs.size(); ++p) {
      guest::Store32(pairs + 8 * static_cast<u32>(p), cases[c].pairs[p].heap);
      guest::Store32(pairs + 8 * static_cast<u32>(p) + 4, static_cast<u32>(cases[c].pairs[p].value));
    }
    BuildHeapIndexTable(table, pairs, static_cast<u32>(cases[c].pairs.size()));
    std::vector<s32> expected(48, 0);
    expected[47] = -1;
    for (const auto& [heap, value] : cases[c].expected) expected[heap] = value;
    for (u32 k = 0; k < 48; ++k) EXPECT_EQ(static_cast<s32>(guest::Load32(table + 4 * k)), expected[k]) << c << " " << k;
  }
}

TEST_F(MemoryCategoriesTest, TheGamePhaseRebuildsHeapAndPool46) {
  const u32 heap47_top = (*HeapRecords)[47].end;
  const u32 heap47_base = (*HeapRecords)[47].base;
  const u32 end_of_42 = PoolRecord(42).end;
  XMemSetConfigWord(5);
  CreateGameInstance();
  guest::View<GameObjectTable>(GetGameObjectTable())->header[kGameObjectInGameWord] = 1;
  ReconfigureUpperMemory();
  EXPECT_EQ(*HeapCount, 48u);
  EXPECT_EQ((*HeapRecords)[46].end, heap47_top);
  EXPECT_EQ((*HeapRecords)[46].base, heap47_top - 8 * kMiB);
  EXPECT_EQ((*HeapRecords)[47].end, heap47_top - 8 * kMiB);
  EXPECT_EQ((*HeapRecords)[47].base, heap47_base);
  EXPECT_EQ(heap_testing::CheckHeap(46), "");
  EXPECT_EQ(heap_testing::CheckHeap(47), "");
  EXPECT_EQ(PoolRecord(46).start, end_of_42);
  EXPECT_EQ(PoolRecord(46).end, end_of_42 + 16 * kMiB);
  EXPECT_EQ(PoolRecord(47).start, end_of_42 + 16 * kMiB);
  EXPECT_EQ(PoolRecord(47).end, 0x1FC0'0000u);
  EXPECT_EQ(XMemGetConfigWord(), 5u) << "the word is given back";
  DestroyGameInstance();
  // Again, without a game instance.
  ReconfigureGameHeaps();
  EXPECT_EQ((*HeapRecords)[46].base, heap47_top - 8 * kMiB);
}

TEST(GameHeapEndTest, TheHeapsEndBelowTheBlocksEnd) {
  struct Case {
    u32 size, end;
  };
  for (const Case& c : {Case{0x1000, 0x1000 - 512}, Case{0x1003, 0x1000 - 512}, Case{0x1001, 0x1000 - 512},
                        Case{0x1004, 0x1004 - 512}}) {
    EXPECT_EQ(GameHeapEnd(0xA280'0000, c.size), 0xA280'0000 + c.end) << c.size;
    EXPECT_LE(GameHeapEnd(0xA280'0000, c.size) + 512, 0xA280'0000 + c.size);
  }
}

}  // namespace
}  // namespace game
