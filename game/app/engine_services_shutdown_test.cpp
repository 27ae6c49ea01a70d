#include <gtest/gtest.h>

#include "game/app/engine_services.h"
#include "game/app/startup_creators.h"
#include "game/core/localized_string_table.h"
#include "game/core/object_registry.h"
#include "game/core/record_directory.h"
#include "game/core/record_table116.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/global_table_holder.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/render/render_node.h"
#include "game/save/save_data_worker.h"
#include "game/system/thread.h"
#include "console/sysapi/content.h"
#include "runtime/cpu/stack_frame.h"
#include "game/system/global_table.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"

namespace game {
namespace {

// The bytes of `heap` not allocated.
u32 FreeBytes(u32 heap) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(heap, statistics);
  return static_cast<u32>(guest::View<HeapStatistics>(statistics)->notAllocatedBytes);
}

using EngineServicesShutdownTest = testing_support::GameHeapTest;

// The engine services' shutdown destroys the global record table's holder, and with it the table.
TEST_F(EngineServicesShutdownTest, TheGlobalRecordTableHolderGoes) {
  testing_support::Bytes entry(8 + 16, 0);
  entry[4] = 1;
  const testing_support::Bytes pack = testing_support::PackBuilder().Add(6005, entry).Build();
  const u32 data = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
  guest::WriteBytes(data, pack.data(), pack.size());
  const u32 before = FreeBytes(1);
  // Without heap 47 the entry is not loaded; the holder exists all the same.
  CreateGlobalTable16Holder(1, data, static_cast<u32>(pack.size()), 1);
  const u32 holder = *GlobalTable16HolderPtr;
  ASSERT_NE(holder, 0u);
  SetGlobalTable(holder + 4, 1);
  ShutdownEngineServices();
  EXPECT_EQ(*GlobalTable16HolderPtr, 0u);
  EXPECT_EQ(GetGlobalTableEntry(0), GlobalTable16DefaultRecord.address());
  EXPECT_EQ(FreeBytes(1), before) << "the holder was freed";
}

// The 2-D screen transform made with the engine services is their first to go: freed, the word
// cleared.
TEST_F(EngineServicesShutdownTest, TheScreenTransformGoesFirst) {
  const u32 before = FreeBytes(0);
  const u32 record = ScreenTransform::Construct(AllocateHeapBlock(sizeof(ScreenTransform), kHeapBlockObject));
  ASSERT_EQ(*CurrentScreenTransform, record);
  ShutdownEngineServices();
  EXPECT_EQ(*CurrentScreenTransform, 0u);
  EXPECT_EQ(FreeBytes(0), before) << "the record was freed";
}

using GameServicesTest = testing_support::GameHeaps48Test;

// The record table, the record directory and the localized string table are made in heap 0 at
// start-up, whatever heap was current, and the game services' shutdown destroys all three.
TEST_F(GameServicesTest, TheRecordTablesAndTheStringTableAreMadeAtStartUpAndGoAtShutdown) {
  SetThreadHeapIndex(3);
  CreateRecordTable116();
  CreateRecordDirectory();
  EXPECT_EQ(GetHeapIndexOfBlock(*RecordTable116Ptr), 3) << "a creator uses the current heap";
  ShutdownGameServices();
  EXPECT_EQ(*RecordTable116Ptr, 0u);
  EXPECT_EQ(*RecordDirectoryPtr, 0u);

  // The registry that the listeners among the singletons join.
  CreateObjectRegistry(8);
  ConfigureObjectRegistry(3, 1, 4, 4, 4);
  const u32 before = FreeBytes(0);
  CreateStartupSingletons();
  EXPECT_EQ(GetThreadHeapIndex(), 3u);
  for (u32 singleton : {*RecordTable116Ptr, *RecordDirectoryPtr, *LocalizedStringTablePtr}) {
    ASSERT_NE(singleton, 0u);
    EXPECT_EQ(GetHeapIndexOfBlock(singleton), 0);
  }
  EXPECT_EQ(guest::View<RecordTable116>(*RecordTable116Ptr)->count, 0u);
  EXPECT_EQ(guest::View<RecordTable116>(*RecordTable116Ptr)->records, 0u);
  EXPECT_EQ(LookupRecordCached(1, 0, 0), 0u);
  ASSERT_NE(*SaveDataWorkerInstance, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(*SaveDataWorkerInstance), 0);
  // The shutdown comes after the stop request, which ends the save-data worker's thread.
  RequestEngineStop();
  ShutdownGameServices();
  ClearEngineStopRequest();
  console::sysapi::SetContentTitleId(0);
  EXPECT_EQ(*SaveDataWorkerInstance, 0u);
  EXPECT_EQ(*RecordTable116Ptr, 0u);
  EXPECT_EQ(*RecordDirectoryPtr, 0u);
  EXPECT_EQ(*LocalizedStringTablePtr, 0u);
  EXPECT_EQ(FreeBytes(0), before) << "all three were freed";
  DestroyObjectRegistry();
  ShutdownGameServices();  // nothing left: every row is skipped
  SetThreadHeapIndex(0);
}

}  // namespace
}  // namespace game
