#include "runtime/cpu/class_table.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "testing/console_memory_fixture.h"

namespace {

u32 Shape_Destroy(u32 self, u32 flags) { return self + flags; }
u32 Shape_Area(u32 self) { return guest::Load32(self + 4) * 2; }
u32 Shape_Scale(u32 self, u32 factor) { return guest::Load32(self + 4) * factor; }
u32 Drawable_Draw(u32 self) { return self; }
u32 Circle_Area(u32 self) { return guest::Load32(self + 4) * 3; }
u32 Circle_Scale(u32, u32 factor) { return factor; }
GUEST_FUNCTION(0x82110000, Shape_Destroy);
GUEST_FUNCTION_AUTO(Shape_Area);
GUEST_FUNCTION_AUTO(Shape_Scale);
GUEST_FUNCTION_AUTO(Drawable_Draw);
GUEST_FUNCTION_AUTO(Circle_Area);
GUEST_FUNCTION_AUTO(Circle_Scale);

enum ShapeSlot : u32 { kShapeSlotDestroy, kShapeSlotArea, kShapeSlotScale, kShapeSlotCount };
enum DrawnCircleSlot : u32 { kDrawnCircleSlotDraw = kShapeSlotCount, kDrawnCircleSlotCount };

// Derived tables stand before their bases here: a base is read when the table is written, so the
// order in which static objects are constructed does not matter.
extern guest::ClassTable ShapeTable;
extern guest::ClassTable SquareTable;
GUEST_CLASS_TABLE_DERIVED(CircleTable, ShapeTable, kShapeSlotCount, {{kShapeSlotArea, Circle_Area}});
GUEST_CLASS_TABLE_EXTENDED(DrawnCircleTable, CircleTable, kShapeSlotCount, kDrawnCircleSlotCount,
                           {{kShapeSlotScale, nullptr}, {kDrawnCircleSlotDraw, Drawable_Draw}});
GUEST_CLASS_TABLE_DERIVED(RoundedSquareTable, SquareTable, kShapeSlotCount, {{kShapeSlotScale, Circle_Scale}});

GUEST_CLASS_TABLE(ShapeTable, {Shape_Destroy, Shape_Area, Shape_Scale});
GUEST_CLASS_TABLE_AT(SquareTable, 0x82001000, {Shape_Destroy, nullptr, Shape_Scale});
GUEST_CLASS_TABLE(SquareDrawableTable, {Drawable_Draw});

// The registration name of what a table's slot calls.
std::string SlotTarget(const guest::ClassTable& table, u32 slot) {
  return guest::FunctionRegistry::Global().NameOf(guest::Load32(table.address() + 4 * slot));
}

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

TEST_F(ClassTableTest, DerivedTablesAreTheirBasesSlotsWithTheirOwn) {
  EXPECT_EQ(CircleTable.slot_count(), 3u);
  EXPECT_EQ(SlotTarget(CircleTable, 0), "Shape_Destroy");
  EXPECT_EQ(SlotTarget(CircleTable, 1), "Circle_Area");
  EXPECT_EQ(SlotTarget(CircleTable, 2), "Shape_Scale");

  // Two levels down, one slot named null and one added.
  EXPECT_EQ(DrawnCircleTable.slot_count(), 4u);
  EXPECT_EQ(SlotTarget(DrawnCircleTable, 0), "Shape_Destroy");
  EXPECT_EQ(SlotTarget(DrawnCircleTable, 1), "Circle_Area");
  EXPECT_EQ(SlotTarget(DrawnCircleTable, 2), "DrawnCircleTable slot 2 (missing)");
  EXPECT_EQ(SlotTarget(DrawnCircleTable, 3), "Drawable_Draw");

  // An inherited missing slot traps under the derived table's name.
  EXPECT_EQ(SlotTarget(RoundedSquareTable, 0), "Shape_Destroy");
  EXPECT_EQ(SlotTarget(RoundedSquareTable, 1), "RoundedSquareTable slot 1 (missing)");
  EXPECT_EQ(SlotTarget(RoundedSquareTable, 2), "Circle_Scale");

  const u32 object = 0x82500000;
  guest::Store32(object, DrawnCircleTable.address());
  guest::Store32(object + 4, 5);
  EXPECT_EQ(guest::CallVirtual<u32>(object, kShapeSlotArea), 15u);
  EXPECT_EQ(guest::CallVirtual<u32>(object, kDrawnCircleSlotDraw), object);
}

TEST_F(ClassTableTest, DerivedTablesThatDoNotFitTheirBaseAreNotWritten) {
  guest::ImageDataRegistry local;
  const guest::ClassTable wrongCount(local, "WrongCountTable", ShapeTable, guest::DerivedLayout<2, 2>{},
                                     {{1, Circle_Area}});
  const guest::ClassTable notGiven(local, "NotGivenTable", ShapeTable, guest::DerivedLayout<3, 5>{},
                                   {{3, Drawable_Draw}});
  const guest::ClassTable twice(local, "TwiceTable", ShapeTable, guest::DerivedLayout<3, 3>{},
                                {{1, Circle_Area}, {1, Shape_Area}});
  const guest::ClassTable ownBase(local, "OwnBaseTable", ownBase, guest::DerivedLayout<1, 1>{}, {});
  const struct {
    const guest::ClassTable* table;
    const char* reason;
  } cases[] = {{&wrongCount, "derives from ShapeTable, which has 3 slots, not 2"},
               {&notGiven, "slot 4, past its base's 3, is not given"},
               {&twice, "names slot 1 twice"},
               {&ownBase, "its chain of bases does not end"}};
  for (const auto& c : cases) {
    u8 bytes[20] = {};
    std::string error;
    EXPECT_FALSE(c.table->Write(bytes, &error)) << c.table->name();
    EXPECT_NE(error.find(c.table->name()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

using ClassTableDeathTest = testing_support::ConsoleMemoryTest;

TEST_F(ClassTableDeathTest, MissingSlotTrapsNamingTableAndSlot) {
  const u32 object = 0x82500000;
  guest::Store32(object, SquareTable.address());
  EXPECT_DEATH(guest::CallVirtual<u32>(object, 1), "SquareTable slot 1");
  guest::Store32(object, RoundedSquareTable.address());
  EXPECT_DEATH(guest::CallVirtual<u32>(object, 1), "RoundedSquareTable slot 1");
}

}  // namespace
