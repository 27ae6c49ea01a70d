#include "game/core/value_record_base.h"

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"

namespace game {
namespace {

using ValueRecordBaseTest = testing_support::GameHeapTest;

TEST_F(ValueRecordBaseTest, TheRecordIsOneTableWordAndItsDeletingDestructorFreesOnlyWhenAsked) {
  const u32 record = OperatorNew(sizeof(ValueRecordBase));
  ValueRecordBase::Construct(record);
  EXPECT_EQ(guest::View<ValueRecordBase>(record)->classTable, 0x8205E97Cu);

  guest::View<ValueRecordBase>(record)->classTable = 0x12345678;
  ValueRecordBase::Destruct(record);
  EXPECT_EQ(guest::View<ValueRecordBase>(record)->classTable, ValueRecordBaseTable.address());

  guest::CallVirtual<void>(record, 0, 0u);
  EXPECT_NE(OperatorNew(sizeof(ValueRecordBase)), record) << "flag 0 keeps the block";
  guest::CallVirtual<void>(record, 0, 1u);
  EXPECT_EQ(OperatorNew(sizeof(ValueRecordBase)), record) << "flag 1 gave the block back";
}

}  // namespace
}  // namespace game
