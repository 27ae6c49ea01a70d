#include "game/core/serial_object.h"

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"

namespace game {
namespace {

class SerialObjectTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    CreateObjectRegistry(32);
  }
  static u64 NewSerial(u32 storage) {
    SerialObject::Construct(storage, 1);
    return guest::View<SerialObject>(storage)->serial;
  }
};

TEST_F(SerialObjectTest, SerialsStartAtTwoAndSkipZeroWhenTheyWrap) {
  const u32 object = OperatorNew(sizeof(SerialObject));
  EXPECT_EQ(NewSerial(object), 2u);
  EXPECT_EQ(NewSerial(object), 3u);
  RegistryView(*ObjectRegistryInstance)->serialCounter = 0xFFFFFFFFFFFFFFFEull;
  EXPECT_EQ(NewSerial(object), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(NewSerial(object), 1u);
  EXPECT_EQ(NewSerial(object), 2u);
  EXPECT_EQ(guest::View<SerialObject>(object)->listed, 1u);
}

TEST_F(SerialObjectTest, SerialsMadeOnSeveralThreadsAreUnique) {
  constexpr u32 kThreads = 4;
  constexpr u32 kEach = 2000;
  const u32 storage = OperatorNew(kThreads * sizeof(SerialObject));
  std::vector<std::vector<u64>> serials(kThreads);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < kEach; ++i) serials[t].push_back(NewSerial(storage + t * sizeof(SerialObject)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<u64> unique;
  for (const auto& list : serials) unique.insert(list.begin(), list.end());
  EXPECT_EQ(unique.size(), kThreads * kEach);
  EXPECT_EQ(*unique.rbegin(), 1u + kThreads * kEach);
}

}  // namespace
}  // namespace game
