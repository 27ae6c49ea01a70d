// Test support for the session set-up: game heaps, the game instance, the build record table and
// the set-up singleton, and fixed roster records to build from. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "game/app/game_instance.h"
#include "game/core/game_heap_fixture.h"
#include "game/entity/tables/id_records.h"
#include "game/framework/setup/build_record_table.h"
#include "game/framework/setup/slot_setup.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game::setup_testing {

class SetupTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    CreateGameInstance();
    ASSERT_NE(GetGameInstance(), 0u);
    CreateBuildRecordTable();
    CreateSlotSetup();
    ASSERT_NE(*BuildRecordTableInstance, 0u);
    ASSERT_NE(*SlotSetupInstance, 0u);
    setup_ = *SlotSetupInstance;
    table_ = *BuildRecordTableInstance;
  }
  void TearDown() override {
    DestroySlotSetup();
    DestroyBuildRecordTable();
    DestroyGameInstance();
    GameHeapTest::TearDown();
  }

  // Gives roster id `id` the fixed record `templateIndex`: its first part filled with `firstByte`
  // (value bytes `values`, style byte `style`) and its part block with `partByte`.
  static void MakeRosterRecord(u32 id, u32 templateIndex, u8 firstByte, u8 partByte, const u8 (&values)[8],
                               u8 style) {
    (*IdRecordMap)[id] = static_cast<u16>(templateIndex);
    u8* first = SaveTemplateBlock->firstParts[templateIndex];
    std::memset(first, firstByte, kSaveSlotFirstPartSize);
    std::memcpy(first, values, 8);
    first[offsetof(SaveSlot, styleByte)] = style;
    std::memset(SaveTemplateBlock->partBlocks[templateIndex], partByte, kSaveSlotPartBlockSize);
  }
  static SlotSetup* S() { return guest::View<SlotSetup>(*SlotSetupInstance); }
  static EntryRecord* Instance(s32 index) { return guest::View<EntryRecord>(GetGameInstanceRecord(index)); }
  static BuildRecord* Build(u32 i) { return guest::View<BuildRecord>(GetBuildRecord(*BuildRecordTableInstance, i)); }

  testing_support::LogCapture capture_;
  u32 setup_ = 0;
  u32 table_ = 0;
};

}  // namespace game::setup_testing
