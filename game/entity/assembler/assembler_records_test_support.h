// Test fixtures for the part, design and saved design records: a ready assembler over the test part
// table (row 0 the parts by kind, row 1 the patterns), record room in console memory with guard
// bytes around it, and byte-image helpers for part items and their 40-byte grid entries.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/entity/assembler/colour_scheme_record.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/assembler/saved_design_record.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/grid_table.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace testing_support {

inline constexpr u32 kRecordRoomGuard = 64;
inline constexpr u32 kRecordRoomSize = 4096;
inline constexpr u8 kGuardByte = 0xA5;

inline ::guest::Global<game::EntityAssembler> PlantedReadyAssembler("PlantedReadyAssembler", guest::kDataSegment);
inline ::guest::Global<u8[kRecordRoomSize + 2 * kRecordRoomGuard]> PlantedRecordRoom("PlantedRecordRoom",
                                                                                  guest::kDataSegment);

class AssemblerRecordsTest : public ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    PlantTestTables();
    SetReady();
    *game::EntityAssemblerInstance = PlantedReadyAssembler.address();
    std::memset(guest::HostAddress(PlantedRecordRoom.address()), kGuardByte, sizeof(*PlantedRecordRoom));
  }

  // Room for records: `offset` bytes into it, guard bytes before and after.
  static u32 Room(u32 offset = 0) { return PlantedRecordRoom.address() + kRecordRoomGuard + offset; }
  // Part record i of the room.
  static u32 PartRecord(u32 i) { return Room(i * game::kPartRecordSize); }
  static void FillRoom(u8 value) { std::memset(guest::HostAddress(Room()), value, kRecordRoomSize); }
  static bool GuardsIntact() {
    const u8* room = static_cast<const u8*>(guest::HostAddress(PlantedRecordRoom.address()));
    for (u32 i = 0; i < kRecordRoomGuard; ++i) {
      if (room[i] != kGuardByte || room[kRecordRoomGuard + kRecordRoomSize + i] != kGuardByte) return false;
    }
    return true;
  }
  static std::vector<u8> Bytes(u32 address, u32 size) {
    const u8* p = static_cast<const u8*>(guest::HostAddress(address));
    return std::vector<u8>(p, p + size);
  }
  static void Put(u32 address, const std::vector<u8>& bytes) {
    std::memcpy(guest::HostAddress(address), bytes.data(), bytes.size());
  }
  static void SetNotReady() { PlantedReadyAssembler->ready = 0; }
  static void SetReady() { PlantedReadyAssembler->ready = 1; }

  // Cell (row, column) of the part table with these keys and one zeroed grid entry per key;
  // selects the cell. Returns the first entry.
  static u32 PlantPartCell(u32 row, u32 column, std::initializer_list<u16> keys) {
    FillTestColumn(row, column, keys, false);
    const u32 entries = FillTestParams(row, column, static_cast<u16>(keys.size()));
    game::GridTable::SelectCell(TestGridTable(), static_cast<s32>(row), static_cast<s32>(column),
                                game::kGridListEveryItem, 0);
    return entries;
  }
  static void PutEntryBytes(u32 entry, u32 offset, std::initializer_list<u8> bytes) {
    for (u8 b : bytes) guest::Store8(entry + offset++, b);
  }
  // Gives item i of cell (row, column) the 40 head bytes start, start + 1, ... (its key kept).
  static void PutItemHeadPattern(u32 row, u32 column, u32 i, u8 start) {
    const u32 item = TestGridItem(row, column, i);
    const u16 key = guest::Load16(item + 12);
    for (u32 b = 0; b < game::kPartItemHeadSize; ++b) guest::Store8(item + b, static_cast<u8>(start + b));
    guest::Store16(item + 12, key);
  }
  // A part record of `kind` whose item kind is `variant` (its part code GetPartCode (kind, variant)).
  static void MakePart(u32 record, u32 kind, u32 variant) {
    game::InitColourSchemeRecord(record);
    guest::View<game::ColourSchemeRecord>(record)->kind = static_cast<u8>(kind);
    guest::View<game::ColourSchemeRecord>(record)->itemHead.variant = static_cast<u8>(variant);
  }
};

}  // namespace testing_support
