#include "game/core/thread_registry_list.h"

#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"
#include "game/core/registered_object.h"
#include "game/core/render_thread_id.h"
#include "game/core/serial_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

// A registered object that counts its updates.
struct Counted {
  RegisteredObject base;
  be<u32> updates;
};
void PendingTestObject_Update(u32 object) { guest::View<Counted>(object)->updates += 1; }
GUEST_FUNCTION_AUTO(PendingTestObject_Update);
GUEST_CLASS_TABLE(PendingTestObjectTable, {RegisteredObject::DeletingDestructor, PendingTestObject_Update});

std::vector<u32> Entries(u32 list) {
  std::vector<u32> out;
  const ObjectList& l = *guest::View<ObjectList>(list);
  for (u32 at = l.begin; at < l.end; at += 4) out.push_back(guest::Load32(at));
  return out;
}

class PendingRegistrationTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(4, 2, 1000, 8, 8);
  }

  static u32 NewObject(u32 category, u32 registerNow) {
    const u32 object = OperatorNew(sizeof(Counted));
    RegisteredObject::Construct(object, category, registerNow);
    guest::View<Counted>(object)->base.classTable = PendingTestObjectTable.address();
    guest::View<Counted>(object)->updates = 0;
    return object;
  }
  static u32 NewList(u32 slot) {
    const u32 list = OperatorNew(sizeof(ThreadRegistryList));
    return ThreadRegistryList::Construct(list, slot);
  }
  static const RegisteredObject& Object(u32 object) { return *guest::View<RegisteredObject>(object); }
  static u32 Category(u32 c) { return RegistryView(*ObjectRegistryInstance)->updateTable.List(c); }
  static u32 PendingUpdates(u32 list) { return list + offsetof(ThreadRegistryList, pendingUpdate); }
  static bool Flushed(u32 list) {
    return console::sysapi::WaitForSingleObject(guest::View<ThreadRegistryList>(list)->flushedEvent, 0) ==
           console::sysapi::kWaitObject0;
  }
};

TEST_F(PendingRegistrationTest, AnObjectMadeOnTheOwnerThreadIsListedAtTheNextFlush) {
  u32 list = 0, queued = 0, movedLater = 0, gone = 0;
  std::thread owner([&] {
    list = NewList(1);
    queued = NewObject(2, 0);
    movedLater = NewObject(1, 1);
    RegisteredObject::SetCategory(movedLater, 3);
    gone = NewObject(2, 1);
    RegisteredObject::DeletingDestructor(gone, 1);
  });
  owner.join();

  EXPECT_EQ(GetThreadRegistryList(console::sysapi::GetCurrentThreadId()), 0u);
  EXPECT_EQ(Object(queued).listed, 0u);
  EXPECT_TRUE(Entries(Category(2)).empty());
  EXPECT_EQ(Entries(PendingUpdates(list)), (std::vector<u32>{queued, movedLater, ObjectList::kRemoved}));

  UpdateObjectRegistry();
  EXPECT_EQ(Object(queued).listed, 1u);
  EXPECT_EQ(guest::View<Counted>(queued)->updates, 1u);
  EXPECT_EQ(Entries(Category(2)), (std::vector<u32>{queued}));
  EXPECT_EQ(Entries(Category(3)), (std::vector<u32>{movedLater})) << "a pending object is listed under its new category";
  EXPECT_TRUE(Entries(Category(1)).empty());
  EXPECT_TRUE(Entries(PendingUpdates(list)).empty()) << "the destroyed object left nothing behind";
  EXPECT_TRUE(Flushed(list));
}

TEST_F(PendingRegistrationTest, OnAThreadWithoutAListRegisterZeroLeavesTheObjectOut) {
  const u32 object = NewObject(2, 0);
  EXPECT_EQ(Object(object).listed, 0u);
  EXPECT_TRUE(Entries(Category(2)).empty());
  const u32 listed = NewObject(2, 1);
  EXPECT_EQ(Entries(Category(2)), (std::vector<u32>{listed}));
}

TEST_F(PendingRegistrationTest, AFlushWaitsUntilTheOwnerLetsGoOfItsList) {
  u32 list = 0, queued = 0;
  std::latch made(1), flushedWhileHeld(1), waiting(1);
  std::thread owner([&] {
    list = NewList(0);  // the first slot starts locked by its owner
    queued = NewObject(2, 1);
    made.count_down();
    flushedWhileHeld.wait();
    waiting.count_down();
    EXPECT_EQ(ThreadRegistryList::WaitForFlush(list), 1u);
    EXPECT_EQ(guest::View<ThreadRegistryList>(list)->waiting, 0u);
    EXPECT_FALSE(Flushed(list)) << "the owner resets the event after its wait";
  });
  made.wait();
  ObjectRegistry::FlushThreadList(list);
  EXPECT_EQ(Entries(PendingUpdates(list)), (std::vector<u32>{queued})) << "nothing changes while the owner holds it";
  EXPECT_EQ(Object(queued).listed, 0u);
  EXPECT_FALSE(Flushed(list));
  flushedWhileHeld.count_down();

  waiting.wait();
  // The owner leaves its lock inside WaitForFlush; try until the flush gets in.
  while (Object(queued).listed == 0) ObjectRegistry::FlushThreadList(list);
  owner.join();
  EXPECT_EQ(Entries(Category(2)), (std::vector<u32>{queued}));
}

TEST_F(PendingRegistrationTest, OwnerAppendsAndFlushesNeverInterleave) {
  constexpr u32 kObjects = 900;
  std::vector<u32> made(kObjects);
  std::atomic<u32> list{0};
  std::atomic<bool> done{false};
  std::thread owner([&] {
    list = NewList(1);
    for (u32 i = 0; i < kObjects; ++i) made[i] = NewObject(i % 2, 1);
    done = true;
  });
  while (list == 0) std::this_thread::yield();
  while (!done) ObjectRegistry::FlushThreadList(list);
  owner.join();
  ObjectRegistry::FlushThreadList(list);

  std::multiset<u32> listed;
  for (u32 c = 0; c < 2; ++c) {
    for (u32 object : Entries(Category(c))) listed.insert(object);
  }
  EXPECT_EQ(listed, std::multiset<u32>(made.begin(), made.end()));
}

TEST_F(PendingRegistrationTest, TheRenderThreadRemovesPendingObjectsFromEveryList) {
  u32 list = 0, queued = 0;
  std::thread owner([&] {
    list = NewList(1);
    queued = NewObject(2, 1);
  });
  owner.join();
  *RenderThreadId = console::sysapi::GetCurrentThreadId();
  RegisteredObject::DeletingDestructor(queued, 1);
  EXPECT_EQ(Entries(PendingUpdates(list)), (std::vector<u32>{ObjectList::kRemoved}));
}

TEST_F(PendingRegistrationTest, DestroyingAListUnpublishesIt) {
  u32 list = 0;
  std::thread owner([&] {
    list = NewList(2);
    NewObject(2, 1);
    EXPECT_EQ(GetThreadRegistryList(console::sysapi::GetCurrentThreadId()), list);
    ThreadRegistryList::DeletingDestructor(list, 1);
    EXPECT_EQ(GetThreadRegistryList(console::sysapi::GetCurrentThreadId()), 0u);
  });
  owner.join();
  EXPECT_EQ(PendingLists->slots[2], 0u);
  EXPECT_EQ(PendingListThreadIds->ids[2], 0u);
}

TEST_F(PendingRegistrationTest, QueuedSerialObjectsJoinTheSerialList) {
  u32 list = 0;
  std::thread owner([&] { list = NewList(1); });
  owner.join();
  const u32 serial = OperatorNew(sizeof(SerialObject));
  SerialObject::Construct(serial, 0);
  ObjectList::Append(list + offsetof(ThreadRegistryList, pendingSerial), serial);

  ObjectRegistry::FlushThreadList(list);
  const u32 serials = *ObjectRegistryInstance + offsetof(ObjectRegistry, serialList);
  EXPECT_EQ(Entries(serials), (std::vector<u32>{serial}));

  guest::View<SerialObject>(serial)->listed = 1;
  SerialObject::Unlist(serial);
  EXPECT_EQ(Entries(serials), (std::vector<u32>{ObjectList::kRemoved}));
  EXPECT_EQ(guest::View<SerialObject>(serial)->listed, 0u);
}

}  // namespace
}  // namespace game
