#include "game/system/registry_slot_object.h"

#include <gtest/gtest.h>

#include <map>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"
#include "game/system/io_services.h"
#include "game/system/work_queue.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

std::map<u32, int> g_slotDeletions;

// A derived slot object that counts its deletions.
void SlotProbe_Delete(u32 object, u32 flags) {
  ++g_slotDeletions[object];
  RegistrySlotObject::DeletingDestructor(object, flags);
}
GUEST_FUNCTION_AUTO(SlotProbe_Delete);
GUEST_CLASS_TABLE(SlotProbeTable, {SlotProbe_Delete});

class RegistrySlotObjectTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_slotDeletions.clear();
    CreateObjectRegistry(8);
    ConfigureObjectRegistry(2, 6, 4, 4, 4);
  }
  void TearDown() override {
    DestroyObjectRegistry();
    GameHeapTest::TearDown();
  }
  static u32 NewSlotObject(u32 slot, u32 install) {
    const u32 object = OperatorNew(sizeof(RegistrySlotObject));
    RegistrySlotObject::Construct(object, slot, install);
    guest::View<RegistrySlotObject>(object)->classTable = SlotProbeTable.address();
    return object;
  }
  static u32 Handler(u32 slot) {
    return guest::Load32(RegistryView(*ObjectRegistryInstance)->drawHandlers.begin + 4 * slot);
  }
};

TEST_F(RegistrySlotObjectTest, ConstructionFillsTheFieldsAndInstalls) {
  const u32 object = NewSlotObject(3, 1);
  const RegistrySlotObject& o = *guest::View<RegistrySlotObject>(object);
  EXPECT_EQ(o.slot, 3u);
  EXPECT_EQ(o.active, 1u);
  EXPECT_EQ(o.install, 1u);
  EXPECT_EQ(Handler(3), object);
  guest::CallVirtual<void>(object, 0, 1u);
  EXPECT_EQ(Handler(3), 0u) << "destruction empties the slot";
}

TEST_F(RegistrySlotObjectTest, ASecondObjectInTheSlotDeletesTheFirst) {
  const u32 first = NewSlotObject(2, 1);
  const u32 second = NewSlotObject(2, 1);
  EXPECT_EQ(g_slotDeletions, (std::map<u32, int>{{first, 1}}));
  EXPECT_EQ(Handler(2), second) << "the first's destructor emptied the slot before the second went in";
  DestroyObjectRegistry();
  EXPECT_EQ(g_slotDeletions, (std::map<u32, int>{{first, 1}, {second, 1}}));
}

TEST_F(RegistrySlotObjectTest, WithoutInstallTheSlotIsNeitherFilledNorEmptied) {
  const u32 installed = NewSlotObject(4, 1);
  const u32 bystander = NewSlotObject(4, 0);
  EXPECT_EQ(guest::View<RegistrySlotObject>(bystander)->install, 0u);
  EXPECT_EQ(Handler(4), installed);
  EXPECT_TRUE(g_slotDeletions.empty());
  guest::CallVirtual<void>(bystander, 0, 1u);
  EXPECT_EQ(Handler(4), installed);
}

// A slot past the draw categories, or no registry, installs nothing and writes nothing.
TEST_F(RegistrySlotObjectTest, ASlotThatTheRegistryDoesNotHaveIsRefused) {
  testing_support::LogCapture log;
  const u32 object = NewSlotObject(6, 1);
  EXPECT_EQ(guest::View<RegistrySlotObject>(object)->install, 0u);
  EXPECT_EQ(log.Messages("system").size(), 1u);
  guest::CallVirtual<void>(object, 0, 1u);
  DestroyObjectRegistry();
  const u32 orphan = NewSlotObject(0, 1);
  EXPECT_EQ(guest::View<RegistrySlotObject>(orphan)->install, 0u);
  guest::CallVirtual<void>(orphan, 0, 1u);
}

TEST_F(RegistrySlotObjectTest, SmallServices) {
  // The bucket header, over memory that held something else.
  const u32 header = OperatorNew(sizeof(BucketTableHeader));
  std::memset(guest::HostAddress(header), 0xEE, sizeof(BucketTableHeader));
  InitBucketTableHeader(header);
  EXPECT_EQ(guest::Load32(header + 0), 0u);
  EXPECT_EQ(guest::Load32(header + 4), 0u);
  EXPECT_EQ(guest::Load32(header + 8), 48u);
  for (u32 b = 0; b < 256; ++b) ASSERT_EQ(guest::Load32(header + 12 + 4 * b), 0u) << b;
  FreeHeapBlock(header, 1);

  // A derived job's destructor ends with the object a Job again.
  const u32 job = OperatorNew(sizeof(Job));
  guest::View<Job>(job)->classTable = SlotProbeTable.address();
  guest::View<Job>(job)->done = 1;
  Job::Destruct(job);
  EXPECT_EQ(guest::View<Job>(job)->classTable, JobTable.address());
  EXPECT_EQ(guest::View<Job>(job)->done, 1u);
  FreeHeapBlock(job, 1);

  // The cache query follows the cache's enabled word, and is 0 without a cache.
  EXPECT_EQ(IsIoResultCacheEnabled(), 0u);
  const u32 cache = OperatorNew(sizeof(IoResultCache));
  std::memset(guest::HostAddress(cache), 0, sizeof(IoResultCache));
  *IoResultCacheInstance = cache;
  for (const u32 word : {1u, 0u, 7u, 0u}) {
    guest::View<IoResultCache>(cache)->config.enabled = word;
    EXPECT_EQ(IsIoResultCacheEnabled(), word != 0 ? 1u : 0u) << word;
  }
  *IoResultCacheInstance = 0;
  FreeHeapBlock(cache, 1);
}

}  // namespace
}  // namespace game
