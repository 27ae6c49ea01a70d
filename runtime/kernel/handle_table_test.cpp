#include "runtime/kernel/handle_table.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/kernel/event.h"
#include "runtime/kernel/semaphore.h"

namespace zix::kernel {
namespace {

TEST(HandleTableTest, HandlesNameTheirObjectsUntilClosed) {
  HandleTable table;
  auto event = std::make_shared<Event>(true, false, "a");
  std::set<u32> handles;
  for (int i = 0; i < 100; ++i) handles.insert(table.Insert(std::make_shared<Semaphore>(0, 1, "")));
  const u32 handle = table.Insert(event);
  handles.insert(handle);
  EXPECT_EQ(handles.size(), 101u);
  EXPECT_EQ(handles.count(0), 0u);
  EXPECT_EQ(handles.count(0xFFFFFFFF), 0u);

  EXPECT_EQ(table.Lookup(handle), event);
  EXPECT_EQ(table.LookupAs<Event>(handle), event);
  EXPECT_EQ(table.LookupAs<Semaphore>(handle), nullptr);
  EXPECT_EQ(table.Lookup(0), nullptr);
  EXPECT_EQ(table.Lookup(handle + 1), nullptr);

  EXPECT_TRUE(table.Close(handle));
  EXPECT_FALSE(table.Close(handle));
  EXPECT_EQ(table.Lookup(handle), nullptr);
  // The object lives on with whoever still holds it.
  EXPECT_EQ(event.use_count(), 1);
  EXPECT_EQ(table.open_count(), 100u);

  // A closed handle's value is not handed out again next.
  EXPECT_NE(table.Insert(event), handle);
  EXPECT_EQ(table.Insert(nullptr), 0u);
}

}  // namespace
}  // namespace zix::kernel
