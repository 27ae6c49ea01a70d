#include <gtest/gtest.h>

#include "game/app/engine_services.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/global_table_holder.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "runtime/cpu/stack_frame.h"
#include "game/system/global_table.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"

namespace game {
namespace {

using EngineServicesShutdownTest = testing_support::GameHeapTest;

// The engine services' shutdown destroys the global record table's holder, and with it the table.
TEST_F(EngineServicesShutdownTest, TheGlobalRecordTableHolderGoes) {
  testing_support::Bytes entry(8 + 16, 0);
  entry[4] = 1;
  const testing_support::Bytes pack = testing_support::PackBuilder().Add(6005, entry).Build();
  const u32 data = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
  guest::WriteBytes(data, pack.data(), pack.size());
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  const auto free1 = [&] {
    GetHeapStatistics(1, statistics);
    return static_cast<u32>(guest::View<HeapStatistics>(statistics)->notAllocatedBytes);
  };
  const u32 before = free1();
  // Without heap 47 the entry is not loaded; the holder exists all the same.
  CreateGlobalTable16Holder(1, data, static_cast<u32>(pack.size()), 1);
  const u32 holder = *GlobalTable16HolderPtr;
  ASSERT_NE(holder, 0u);
  SetGlobalTable(holder + 4, 1);
  ShutdownEngineServices();
  EXPECT_EQ(*GlobalTable16HolderPtr, 0u);
  EXPECT_EQ(GetGlobalTableEntry(0), GlobalTable16DefaultRecord.address());
  EXPECT_EQ(free1(), before) << "the holder was freed";
}

}  // namespace
}  // namespace game
