#include "game/input/point_set_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/no_access_page.h"

namespace game {
namespace {

using Point = std::array<f32, 3>;

// Group records end where an inaccessible page begins: reading a group past the last one faults.
constexpr u32 kFence = 0x10410000;
constexpr u32 kSet = 0x10420000;
constexpr u32 kCursor = 0x10420100;
constexpr u32 kPoint = 0x10420200;
constexpr u32 kTables = 0x10430000;
constexpr u32 kElements = 0x10440000;

struct Group {
  s32 elementCount;
  std::vector<std::vector<Point>> subArrays;  // an empty sub-array is a null pointer
  bool table = true;
};

class PointSetCursorTest : public testing_support::ConsoleMemoryTest {
 protected:
  // The set's groups, placed just before the fence; points are numbered from `first` in walk order.
  void Build(const std::vector<Group>& groups) {
    const u32 records = kFence - static_cast<u32>(groups.size() * sizeof(PointGroup));
    guest::View<PointSet>(kSet)->recordCount = 0xABCD0000u | static_cast<u32>(groups.size());
    guest::View<PointSet>(kSet)->records = records;
    u32 table = kTables, element = kElements;
    for (size_t g = 0; g < groups.size(); ++g) {
      PointGroup* r = guest::View<PointGroup>(records + static_cast<u32>(g * sizeof(PointGroup)));
      r->elementCount = groups[g].elementCount;
      r->subArrayCount = static_cast<s32>(groups[g].subArrays.size());
      r->subArrays = groups[g].table ? table : 0;
      for (const std::vector<Point>& sub : groups[g].subArrays) {
        guest::Store32(table, sub.empty() ? 0 : element);
        table += 4;
        for (const Point& p : sub) {
          for (u32 i = 0; i < 3; ++i) guest::StoreF32(element + 4 * i, p[i]);
          guest::StoreF32(element + 12, -1.0f);  // beyond the point: never touched
          element += kPointElementSize;
        }
      }
    }
  }

  // The caller's loop: every point read is written back moved by 100 on x.
  std::vector<Point> Walk(u32 limit = 64) {
    std::vector<Point> visited;
    PointSetCursor::Init(kCursor, kSet);
    do {
      for (u32 i = 0; i < 3; ++i) guest::StoreF32(kPoint + 4 * i, -9.0f);
      PointSetCursor::ReadPoint(kCursor, kPoint);
      const Point p{guest::LoadF32(kPoint), guest::LoadF32(kPoint + 4), guest::LoadF32(kPoint + 8)};
      visited.push_back(p);
      guest::StoreF32(kPoint, p[0] + 100.0f);
      PointSetCursor::WritePoint(kCursor, kPoint);
    } while (PointSetCursor::Advance(kCursor) == 0 && visited.size() < limit);
    return visited;
  }

  static Point At(u32 index) {
    const u32 e = kElements + index * kPointElementSize;
    return {guest::LoadF32(e), guest::LoadF32(e + 4), guest::LoadF32(e + 8)};
  }
};

TEST_F(PointSetCursorTest, TheCallersLoopVisitsEveryPointInOrderAndWritesItBack) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
    u32 points;
  };
  const Case cases[] = {
      {"one group, one sub-array", {{3, {{{1, 2, 3}, {2, 5, 6}, {3, 8, 9}}}}}, 3},
      {"two groups of two sub-arrays",
       {{2, {{{1, 0, 0}, {2, 0, 0}}, {{3, 0, 0}, {4, 0, 0}}}}, {3, {{{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, {{8, 0, 0}, {9, 0, 0}, {10, 0, 0}}}}},
       10},
      {"a group without points between two",
       {{1, {{{1, 0, 0}}}}, {0, {{}}}, {1, {{{2, 0, 0}}}}},
       2},
  };
  for (const Case& k : cases) {
    Build(k.groups);
    testing_support::NoAccessPage fence(kFence);
    ASSERT_TRUE(fence.ok());
    const std::vector<Point> visited = Walk();
    ASSERT_EQ(visited.size(), k.points) << k.name;
    for (u32 i = 0; i < k.points; ++i) {
      const Point before = visited[i];
      EXPECT_EQ(before[0], static_cast<f32>(i + 1)) << k.name << " point " << i;
      const Point after = At(i);
      EXPECT_EQ(after[0], before[0] + 100.0f) << k.name << " point " << i;
      EXPECT_EQ(after[1], before[1]) << k.name;
      EXPECT_EQ(after[2], before[2]) << k.name;
      EXPECT_EQ(guest::LoadF32(kElements + i * kPointElementSize + 12), -1.0f) << k.name;
    }
    EXPECT_EQ(PointSetCursor::Advance(kCursor), 1u) << k.name << ": the end stays the end";
  }
}

TEST_F(PointSetCursorTest, SeekCarriesAnElementIndexIntoTheSubArrayAndGroupIndices) {
  Build({{3, {{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{4, 0, 0}, {5, 0, 0}, {6, 0, 0}}}},
         {3, {{{7, 0, 0}, {8, 0, 0}, {9, 0, 0}}}}});
  testing_support::NoAccessPage fence(kFence);
  ASSERT_TRUE(fence.ok());
  struct Case {
    s32 element;
    u32 end;
    s32 record, sub, index;
  };
  // Element 9 carries past the last group's three points: no point there, so the end.
  const Case cases[] = {{0, 0, 0, 0, 0}, {4, 0, 0, 1, 1}, {6, 0, 1, 0, 0}, {8, 0, 1, 0, 2}, {9, 1, 1, 0, 3}};
  for (const Case& k : cases) {
    PointSetCursor::Init(kCursor, kSet);
    guest::View<PointSetCursor>(kCursor)->spare[0] = 7;
    EXPECT_EQ(PointSetCursor::Seek(kCursor, k.element, 0), k.end) << k.element;
    const PointSetCursor* c = guest::View<PointSetCursor>(kCursor);
    EXPECT_EQ(static_cast<s32>(c->recordIndex), k.record) << k.element;
    EXPECT_EQ(static_cast<s32>(c->subIndex), k.sub) << k.element;
    EXPECT_EQ(static_cast<s32>(c->elementIndex), k.index) << k.element;
    EXPECT_EQ(static_cast<u32>(c->spare[0]), 0u);
  }
}

TEST_F(PointSetCursorTest, ASetWithoutAPointThereEndsTheWalkAndNothingIsRead) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
    u32 points;  // read before the walk ends
  };
  const Case cases[] = {
      {"no groups", {}, 0},
      {"no sub-array table", {{2, {{{1, 0, 0}, {2, 0, 0}}}, false}}, 0},
      {"a null sub-array after a real one", {{1, {{{1, 0, 0}}, {}, {{2, 0, 0}}}}}, 1},
      {"no sub-arrays", {{2, {}}}, 0},
  };
  for (const Case& k : cases) {
    Build(k.groups);
    testing_support::NoAccessPage fence(kFence);
    ASSERT_TRUE(fence.ok());
    const std::vector<Point> visited = Walk();
    u32 read = 0;
    for (const Point& p : visited) read += p[0] != -9.0f ? 1 : 0;
    EXPECT_EQ(read, k.points) << k.name;
    EXPECT_EQ(visited.size(), 1u) << k.name << ": the first advance ends the walk";
  }
  // A cursor whose group index lies past the set answers the end before reading any group.
  Build({{1, {{{1, 0, 0}}}}});
  testing_support::NoAccessPage fence(kFence);
  PointSetCursor::Init(kCursor, kSet);
  guest::View<PointSetCursor>(kCursor)->recordIndex = 1;
  EXPECT_EQ(PointSetCursor::Seek(kCursor, 5, 1), 1u);
  guest::View<PointSetCursor>(kCursor)->recordIndex = -1;
  EXPECT_EQ(PointSetCursor::Advance(kCursor), 1u);
  PointSetCursor::Init(kCursor, 0);
  EXPECT_EQ(PointSetCursor::Advance(kCursor), 1u);
}

}  // namespace
}  // namespace game
