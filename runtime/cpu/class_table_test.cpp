#include "runtime/cpu/class_table.h"

#include <gtest/gtest.h>

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "testing/console_memory_fixture.h"

namespace {

u32 Shape_Destroy(u32 self, u32 flags) { return self + flags; }
u32 Shape_Area(u32 self) { return guest::Load32(self + 4) * 2; }
u32 Shape_Scale(u32 self, u32 factor) { return guest::Load32(self + 4) * factor; }
u32 Drawable_Draw(u32 self) { return self; }
GUEST_FUNCTION(0x82110000, Shape_Destroy);
GUEST_FUNCTION_AUTO(Shape_Area);
GUEST_FUNCTION_AUTO(Shape_Scale);
GUEST_FUNCTION_AUTO(Drawable_Draw);

GUEST_CLASS_TABLE(ShapeTable, {Shape_Destroy, Shape_Area, Shape_Scale});
GUEST_CLASS_TABLE_AT(SquareTable, 0x82001000, {Shape_Destroy, nullptr, Shape_Scale});
GUEST_CLASS_TABLE(SquareDrawableTable, {Drawable_Draw});

using ClassTableTest = testing_support::ConsoleMemoryTest;

TEST_F(ClassTableTest, VirtualCallsReachTheirSlot) {
  const u32 object = 0x82500000;
  guest::Store32(object, ShapeTable.address());
  guest::Store32(object + 4, 21);
  EXPECT_EQ(guest::Call<u32>(guest::Load32(ShapeTable.address()), object, 1u), object + 1);
  EXPECT_EQ(guest::CallVirtual<u32>(object, 1), 42u);
  EXPECT_EQ(guest::CallVirtual<u32>(object, 2, 3u), 63u);
}

TEST_F(ClassTableTest, TablesLieAtTheirConsoleAddress) {
  EXPECT_EQ(SquareTable.address(), 0x82001000u);
  EXPECT_EQ(guest::Load32(0x82001000), 0x82110000u);
  EXPECT_EQ(guest::Load32(0x82001008), guest::FunctionAddress(&Shape_Scale));
  EXPECT_NE(guest::Load32(0x82001004), 0u);
}

TEST_F(ClassTableTest, SecondaryTablesPassTheSubObject) {
  const u32 object = 0x82500000;
  guest::Store32(object, SquareTable.address());
  guest::Store32(object + 0x10, SquareDrawableTable.address());
  EXPECT_EQ(guest::CallVirtualAt<u32>(object, 0x10, 0), object + 0x10);
}

using ClassTableDeathTest = testing_support::ConsoleMemoryTest;

TEST_F(ClassTableDeathTest, MissingSlotTrapsNamingTableAndSlot) {
  const u32 object = 0x82500000;
  guest::Store32(object, SquareTable.address());
  EXPECT_DEATH(guest::CallVirtual<u32>(object, 1), "SquareTable slot 1");
}

}  // namespace
