#include "game/render/locked_word_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/render/render_test_support.h"

namespace game {
namespace {

namespace gfx = console::graphics;

class LockedWordQueueTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    queue_ = LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
  }
  // A texture with one reference more than it was made with for each extra holder.
  static u32 Texture(u32 references = 1) {
    const u32 texture = gfx::CreateTextureResource(4, 4, 1, 1, 0, 0x18280186, 0, 0);
    for (u32 i = 1; i < references; ++i) gfx::GfxResource_AddRef(texture);
    return texture;
  }
  static u32 References(u32 resource) {
    gfx::ResourceInfo info{};
    return gfx::DescribeResource(resource, &info) ? info.ref_count : 0;
  }
  static u32 Array(const std::vector<u32>& words) {
    const u32 array = OperatorNewArray(static_cast<u32>(words.size() * 4));
    for (size_t i = 0; i < words.size(); ++i) guest::Store32(array + static_cast<u32>(4 * i), words[i]);
    return array;
  }
  size_t UnbindCalls() const {
    return Events("SetTexture").size() + Events("SetIndices").size() + Events("SetStreamSource").size();
  }
  LockedWordQueue* Q() const { return guest::View<LockedWordQueue>(queue_); }
  // Bytes of heap 0 not allocated: a freed array gives its block back.
  static u32 FreeBytes() {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(0, statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }

  u32 renderer_ = 0;
  u32 queue_ = 0;
};

TEST_F(LockedWordQueueTest, EmptyListsTouchNothing) {
  EXPECT_EQ(*LockedWordQueueInstance, queue_);
  EXPECT_EQ(LockedWordQueue::ReleaseSingleLists(queue_), 0u);
  EXPECT_EQ(LockedWordQueue::ReleaseArrayLists(queue_), 0u);
  EXPECT_EQ(UnbindCalls(), 0u);
}

TEST_F(LockedWordQueueTest, OneResourceInListTwoUnbindsEverythingAndIsReleasedOnce) {
  const u32 texture = Texture(2);
  LockedWordQueue::Push(queue_, texture);
  EXPECT_EQ(LockedWordQueue::ReleaseSingleLists(queue_), 1u);
  EXPECT_EQ(References(texture), 1u);
  const auto textures = Events("SetTexture");
  ASSERT_EQ(textures.size(), 20u);
  for (u32 s = 0; s < 20; ++s) {
    EXPECT_EQ(textures[s].Arg("sampler"), std::to_string(s));
    EXPECT_EQ(textures[s].Arg("texture"), "0");
  }
  EXPECT_EQ(Events("SetIndices").size(), 1u);
  const auto streams = Events("SetStreamSource");
  ASSERT_EQ(streams.size(), 5u);
  EXPECT_EQ(streams[4].Arg("stream"), "4");
  EXPECT_EQ(Q()->listCount[2], 0u);
  EXPECT_EQ(Q()->lists[2][0], 0u);
  // The array pass has nothing and does not unbind.
  EXPECT_EQ(LockedWordQueue::ReleaseArrayLists(queue_), 0u);
  EXPECT_EQ(UnbindCalls(), 26u);
}

TEST_F(LockedWordQueueTest, EveryPostStandsForOneReferenceAndZeroesAreCounted) {
  const u32 texture = Texture(4);
  LockedWordQueue::PushList0(queue_, texture);
  LockedWordQueue::PushList3(queue_, texture);
  LockedWordQueue::PushList4(queue_, texture);
  AppendWordLocked(queue_, 0);
  EXPECT_EQ(LockedWordQueue::ReleaseSingleLists(queue_), 4u);
  EXPECT_EQ(References(texture), 1u);
}

TEST_F(LockedWordQueueTest, AnArrayListReleasesItsResourcesAndFreesTheArray) {
  const u32 a = Texture(2), b = Texture(2);
  const u32 before = FreeBytes();
  const u32 array = Array({a, 0, b});
  LockedWordQueue::PushArrayList7(queue_, array, 3);
  LockedWordQueue::PushArrayList7(queue_, 0, 5);  // a null array: only its count is cleared
  EXPECT_EQ(LockedWordQueue::ReleaseArrayLists(queue_), 2u);
  EXPECT_EQ(References(a), 1u);
  EXPECT_EQ(References(b), 1u);
  EXPECT_EQ(Q()->lists[7][0], 0u);
  EXPECT_EQ(Q()->arrayCount7[0], 0u);
  EXPECT_EQ(Q()->arrayCount7[1], 0u);
  EXPECT_EQ(Q()->listCount[7], 0u);
  EXPECT_EQ(FreeBytes(), before);  // the array was freed
}

TEST_F(LockedWordQueueTest, TablesOfListFiveAreReleasedRowByRow) {
  const u32 a = Texture(2), b = Texture(2);
  const u32 rowA = Array({a, 0}), rowB = Array({0, b});
  const u32 table = Array({rowA, 0, rowB});
  LockedWordQueue* q = Q();
  q->lists[5][0] = table;
  q->tableSize5[0].rows = 3;
  q->tableSize5[0].columns = 2;
  q->listCount[5] = 1;
  EXPECT_EQ(LockedWordQueue::ReleaseArrayLists(queue_), 1u);
  EXPECT_EQ(References(a), 1u);
  EXPECT_EQ(References(b), 1u);
  EXPECT_EQ(Q()->tableSize5[0].rows, 0u);
  EXPECT_EQ(Q()->lists[5][0], 0u);
}

TEST_F(LockedWordQueueTest, PostsBeyondAFullListAreReleasedInTheSamePass) {
  const u32 texture = Texture(LockedWordQueue::kCapacity + 3);
  const u32 before = FreeBytes();
  for (u32 i = 0; i < LockedWordQueue::kCapacity + 2; ++i) LockedWordQueue::Push(queue_, texture);
  const u32 spilled = Texture(1);
  const u32 array = Array({spilled});
  for (u32 i = 0; i < LockedWordQueue::kCapacity; ++i) LockedWordQueue::PushArrayList7(queue_, 0, 0);
  LockedWordQueue::PushArrayList7(queue_, array, 1);
  EXPECT_EQ(Q()->listCount[2], LockedWordQueue::kCapacity);
  EXPECT_EQ(Q()->listCount[3], 0u);  // nothing spilled into the next list
  EXPECT_EQ(LockedWordQueue::ReleaseSingleLists(queue_), LockedWordQueue::kCapacity + 2);
  EXPECT_EQ(References(texture), 1u);
  EXPECT_EQ(LockedWordQueue::ReleaseArrayLists(queue_), LockedWordQueue::kCapacity + 1);
  EXPECT_EQ(FreeBytes(), before);
  // Nothing is left for the next pass.
  EXPECT_EQ(LockedWordQueue::ReleaseSingleLists(queue_), 0u);
  EXPECT_EQ(LockedWordQueue::ReleaseArrayLists(queue_), 0u);
}

}  // namespace
}  // namespace game
