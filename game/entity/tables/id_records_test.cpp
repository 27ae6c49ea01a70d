#include "game/entity/tables/id_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/save/progress_model.h"
#include "game/system/archive_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

class IdRecordsTest : public testing_support::ConsoleMemoryTest {
 protected:
  testing_support::LogCapture capture_;
};

// A built-in record for `id` at template index `index`, zero-filled.
IdRecord& BuiltIn(u32 id, u32 index) {
  (*IdRecordMap)[id] = static_cast<u16>(index);
  std::memset(SaveTemplateBlock->firstParts[index], 0, kIdRecordSize);
  return *guest::View<IdRecord>(GetIdRecord(id));
}

TEST_F(IdRecordsTest, IdsMapToSaveSlotsFixedRecordsOrNothing) {
  EXPECT_EQ(IsIndexBelow7(0), 1u);
  EXPECT_EQ(IsIndexBelow7(6), 1u);
  EXPECT_EQ(IsIndexBelow7(7), 0u);
  EXPECT_EQ(IsIndexBelow7(-1), 0u);
  EXPECT_EQ(GetIdRecord(6), GetSaveDataSlot(6));
  EXPECT_EQ(GetIdPartBlock(6), GetSaveDataSlot(6) + 420);
  // No fixed record until game data maps one.
  for (u32 id : {7u, 100u, 224u, 225u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetId225TableEntry(id), kNoIdRecord) << id;
    EXPECT_EQ(GetIdRecord(id), 0u) << id;
    EXPECT_EQ(GetIdPartBlock(id), 0u) << id;
  }
  (*IdRecordMap)[100] = 174;
  EXPECT_EQ(GetIdRecord(100), guest::AddressOf(SaveTemplateBlock->firstParts[174]));
  EXPECT_EQ(GetIdPartBlock(100), guest::AddressOf(SaveTemplateBlock->partBlocks[174]));
  (*IdRecordMap)[101] = 175;  // past the template records: none
  EXPECT_EQ(GetIdRecord(101), 0u);
  EXPECT_EQ(LookupIdRecord(100), GetIdRecord(100));
}

TEST_F(IdRecordsTest, SaveSlotsOutsideTheSevenAreRefused) {
  EXPECT_EQ(GetSaveDataSlot(7), 0u);
  EXPECT_FALSE(capture_.Messages("save").empty());
}

TEST_F(IdRecordsTest, ClearingASlotSetsItsEntries) {
  const u32 slot = GetSaveDataSlot(2);
  std::memset(guest::HostAddress(slot), 0x5A, sizeof(SaveSlot));
  SaveSlot::Clear(slot);
  const SaveSlot& s = *guest::View<SaveSlot>(slot);
  EXPECT_EQ(s.valueBytes[0], 0u);
  EXPECT_EQ(s.partIds[65], 0u);
  for (const SlotEntry& e : s.entries) {
    EXPECT_EQ(e.itemId, 0xFFFFu);
    EXPECT_EQ(e.item.column, 0xFFFFu);
    EXPECT_EQ(e.item.key, 0xFFFFu);
    EXPECT_EQ(e.item.level, 0u);
  }
  EXPECT_EQ(s.pad_2EE[0], 0u);
}

TEST_F(IdRecordsTest, RatingsAreTheMeanPlusOneAtMostOneHundred) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(8);
  const struct {
    u8 bytes[8];
    u32 rating;
  } cases[] = {{{0, 0, 0, 0, 0, 0, 0, 255}, 1},
               {{70, 70, 70, 70, 70, 70, 70, 0}, 71},
               {{100, 100, 100, 100, 100, 100, 99, 0}, 100},
               {{255, 255, 255, 255, 255, 255, 255, 0}, 100}};
  for (const auto& c : cases) {
    std::memcpy(guest::HostAddress(record), c.bytes, 8);
    EXPECT_EQ(ComputeBuildRating(record), c.rating) << static_cast<int>(c.bytes[0]);
  }
  // With the sum taken as it is, a scaled sum of 99 rates 100 and one of 150 too.
  *RatingScale = 1.0f;
  const struct {
    u8 bytes[8];
    u32 rating;
  } unscaled[] = {{{98, 0, 0, 0, 0, 0, 0, 0}, 99}, {{99, 0, 0, 0, 0, 0, 0, 0}, 100}, {{100, 50, 0, 0, 0, 0, 0, 0}, 100}};
  for (const auto& c : unscaled) {
    std::memcpy(guest::HostAddress(record), c.bytes, 8);
    EXPECT_EQ(ComputeIdRecordRating(record), c.rating) << static_cast<int>(c.bytes[0]);
  }
}

TEST_F(IdRecordsTest, TheMapAndTheIdTablesAnswerNothingPastTheirEnds) {
  EXPECT_EQ(GetId225TableEntry(225), kNoIdRecord);
  EXPECT_EQ(GetId225TableEntry(static_cast<u32>(-1)), kNoIdRecord);
  EXPECT_EQ(LookupIdRecord(225), 0u);
  EXPECT_EQ(LookupIdRecord(static_cast<u32>(-1)), 0u);
  EXPECT_EQ(GetIdRecordCount(), 225u);
  (*Id16Table)[kId16TableSize - 1] = 150;
  EXPECT_EQ(GetId16TableEntry(kId16TableSize - 1), 150u);
  EXPECT_EQ(GetId16TableEntry(kId16TableSize), 0u);
  (*IdByteTable)[224] = 1;
  (*IdByteTable)[10] = 2;
  EXPECT_EQ(IsIdTableByteOne(224), 1u);
  EXPECT_EQ(IsIdTableByteOne(10), 0u);
  EXPECT_EQ(IsIdTableByteOne(225), 0u);
}

TEST_F(IdRecordsTest, FlagPredicatesReadTheRecordsBytes) {
  // Save slots answer flag 414 whatever they hold, also a zeroed slot.
  for (u32 id = 0; id < 7; ++id) EXPECT_EQ(IsIdRecordFlag414Set(id), 1u) << id;
  EXPECT_EQ(IsResourceIdRecordFlag414Set(699), 1u);
  EXPECT_EQ(IsIdRecordFlag414Set(225), 0u);
  EXPECT_EQ(IsIdRecordFlag414Set(static_cast<u32>(-3)), 0u);
  EXPECT_EQ(IsIdRecordFlag414Set(100), 0u);  // no record
  IdRecord& r = BuiltIn(100, 3);
  r.flag414 = 1;
  r.flag416 = 4;
  EXPECT_EQ(IsIdRecordFlag414Set(100), 1u);
  EXPECT_EQ(IsResourceIdRecordFlag414Set(10099), 1u);
  EXPECT_EQ(IsIdRecordFlag416Set(100), 1u);
  EXPECT_EQ(IsIdRecordFlag417Set(100), 0u);
  r.flag417 = 1;
  EXPECT_EQ(IsIdRecordFlag417Set(100), 1u);

  struct Gate {
    u8 gate;
    u32 flag415, gated, ungated, category;
  } gates[] = {{0, 0, 0, 1, 1}, {1, 1, 1, 0, 2}, {2, 1, 0, 0, 2}, {7, 1, 1, 0, 2}};
  for (const Gate& g : gates) {
    r.contentGate = g.gate;
    EXPECT_EQ(IsIdRecordFlag415Set(100), g.flag415) << int{g.gate};
    EXPECT_EQ(IsIdRecordContentGated(100), g.gated) << int{g.gate};
    EXPECT_EQ(IsUngatedBuiltInId(100), g.ungated) << int{g.gate};
    EXPECT_EQ(GetIdCategory(100), g.category) << int{g.gate};
  }
  EXPECT_EQ(GetIdCategory(50), 0u);
  EXPECT_EQ(GetIdCategory(150), 1u);
  EXPECT_EQ(GetIdCategory(3), 3u);
  EXPECT_EQ(GetIdCategory(225), 0u);
  BuiltIn(50, 4).contentGate = 2;
  BuiltIn(150, 5).contentGate = 1;
  EXPECT_EQ(GetIdCategory(50), 2u);
  EXPECT_EQ(GetIdCategory(150), 2u);
  guest::View<IdRecord>(GetIdRecord(3))->contentGate = 1;  // a save slot's own gate byte
  EXPECT_EQ(GetIdCategory(3), 2u);
}

TEST_F(IdRecordsTest, EnabledComesFromTheRecordOrTheSlotsUse) {
  // Built-in ids from 100 without a record are disabled, not read.
  EXPECT_EQ(IsIdRecordEnabled(100), 0u);
  EXPECT_EQ(IsIdRecordEnabled(224), 0u);
  EXPECT_EQ(IsIdRecordEnabled(225), 0u);
  IdRecord& builtIn = BuiltIn(120, 1);
  EXPECT_EQ(IsIdRecordEnabled(120), 0u);
  builtIn.enabled = 1;
  EXPECT_EQ(IsIdRecordEnabled(120), 1u);
  builtIn.enabled = 2;  // only 1 enables
  EXPECT_EQ(IsIdRecordEnabled(120), 0u);
  // Below 100 only a gate or flag 416 makes the record's byte count.
  IdRecord& low = BuiltIn(40, 2);
  low.enabled = 1;
  EXPECT_EQ(IsIdRecordEnabled(40), 0u);
  low.flag416 = 1;
  EXPECT_EQ(IsIdRecordEnabled(40), 1u);
  // A save slot answers its use, unless its record is flagged.
  EXPECT_EQ(IsIdRecordEnabled(2), 0u);
  SaveDataA->slots[2].inUse = 'A';
  EXPECT_EQ(IsIdRecordEnabled(2), 1u);
  guest::View<IdRecord>(GetIdRecord(2))->flag416 = 1;
  EXPECT_EQ(IsIdRecordEnabled(2), 0u);
}

TEST_F(IdRecordsTest, RecordFieldsAndTheirDefaultsWithoutRecord) {
  EXPECT_EQ(GetIdRecordName(130), 0u);
  EXPECT_EQ(GetIdRecordSubBlock(130), 0u);
  EXPECT_EQ(GetIdRecordByte390(130), 2u);
  EXPECT_EQ(HaveSameIdRecordValue400(130, 130), 0u);
  IdRecord& a = BuiltIn(130, 7);
  IdRecord& b = BuiltIn(131, 8);
  a.byte390 = 9;
  a.value400 = -4;
  b.value400 = -4;
  EXPECT_EQ(GetIdRecordName(130), GetIdRecord(130) + 30);
  EXPECT_EQ(GetIdRecordSubBlock(130), GetIdRecord(130) + 292);
  EXPECT_EQ(GetIdRecordByte390(130), 9u);
  EXPECT_EQ(HaveSameIdRecordValue400(130, 131), 1u);
  EXPECT_EQ(HaveSameIdRecordValue400(130, 132), 0u);
  b.value400 = 4;
  EXPECT_EQ(HaveSameIdRecordValue400(130, 131), 0u);
}

TEST_F(IdRecordsTest, NamesOfMoreThan22CharactersBecomeTheDefault) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(kIdRecordSize);
  const u32 text = frame.Alloc(128);
  const auto name = [&] { return std::string(guest::View<IdRecord>(record)->name); };
  const auto store = [&](const std::string& s) {
    std::memcpy(guest::HostAddress(text), s.c_str(), s.size() + 1);
    SetRecordName(record, text);
  };
  std::memset(guest::HostAddress(record), 0x5A, kIdRecordSize);
  store(std::string(22, 'n'));
  EXPECT_EQ(name(), std::string(22, 'n'));
  EXPECT_EQ(guest::Load8(record + 30 + 66), 0u);  // the rest of the 67 bytes is cleared
  EXPECT_EQ(guest::Load8(record + 97), 0x5Au);   // and nothing past them
  store(std::string(23, 'n'));
  EXPECT_EQ(name(), DefaultRecordName.value());
  // Characters, not bytes: 22 two-byte characters fit.
  std::string wide;
  for (int i = 0; i < 22; ++i) wide += "\xC3\xA9";
  store(wide);
  EXPECT_EQ(name(), wide);
  SetRecordName(record, 0);
  EXPECT_EQ(name(), wide);
  SetRecordName(0, text);
  EXPECT_EQ(CheckNameText(0, 22), DefaultRecordName.address());
  EXPECT_EQ(CheckNameText(text, 44), text);
  EXPECT_EQ(GetRecordNameOrDefault(0), DefaultRecordName.address());
  EXPECT_EQ(GetRecordNameOrDefault(record), record + 30);
}

TEST_F(IdRecordsTest, ResourceIdArithmetic) {
  EXPECT_EQ(ComposeResourceId(12, 3, 6), 1236u);
  EXPECT_EQ(GetIdRecordIndex(1236), 12u);
  EXPECT_EQ(DivideBy100(1299), 12u);
  EXPECT_EQ(GetResourceSubIndex(1236), 3u);
  EXPECT_EQ(Mod10(1236), 6u);
  EXPECT_EQ(IsBelow5000(4999), 1u);
  EXPECT_EQ(IsBelow5000(5000), 0u);
  EXPECT_EQ(IsBelow5000(static_cast<u32>(-1)), 0u);
  EXPECT_EQ(IsValue120(120), 1u);
  EXPECT_EQ(IsValue120(121), 0u);
  EXPECT_EQ(SelectLayoutConstant(0, 0), 125u);
  EXPECT_EQ(SelectLayoutConstant(1, 0), 132u);
  EXPECT_EQ(SelectLayoutConstant(0, 1), 175u);
  EXPECT_EQ(SelectLayoutConstant(1, 1), 182u);
  EXPECT_EQ(SelectLayoutConstant(7, 9), 182u);
}

// An archive whose "CHAR" entry holds the resources named, as "<record>_<variant>".
class ResourceIdArchiveTest : public ArchiveTest {
 protected:
  void Hold(const std::vector<std::string>& names) {
    std::vector<sample_data::DirectoryChild> children;
    for (const std::string& name : names) children.push_back(KeyChild(name, 1, 1));
    ASSERT_EQ(LoadMain(sample_data::MainDirectory({{Entry("CHAR", ChildKeys::kName, 0, children)}}), {"DATA0.ARC"}), 0);
  }
};

TEST_F(ResourceIdArchiveTest, VariantsAreTriedInOrderThenSubIndexZero) {
  struct Case {
    std::vector<std::string> held;
    u32 subIndex, prefer2, expected;
  } cases[] = {
      {{}, 3, 0, 1200},
      {{"12_36", "12_35", "12_30"}, 3, 0, 1236},
      {{"12_35", "12_30"}, 3, 0, 1235},
      {{"12_30", "12_06"}, 3, 0, 1230},
      {{"12_06", "12_05"}, 3, 0, 1206},
      {{"12_05", "12_00"}, 3, 0, 1205},
      {{"12_00"}, 3, 0, 1200},
      {{"12_32", "12_36"}, 3, 1, 1232},
      {{"12_36", "12_30"}, 3, 1, 1230},
      {{"12_02"}, 3, 1, 1202},
      {{"12_36"}, 0, 1, 1200},
  };
  for (const Case& c : cases) {
    MakeIndex(65536);
    Hold(c.held.empty() ? std::vector<std::string>{"99_99"} : c.held);
    EXPECT_EQ(ResolveArchiveResourceId(12, c.subIndex, c.prefer2), c.expected)
        << c.held.size() << " held, sub-index " << c.subIndex << " prefer2 " << c.prefer2;
  }
}

TEST_F(ResourceIdArchiveTest, SaveSlotsAnswerWithoutLooking) {
  Hold({"3_12", "3_16"});
  EXPECT_EQ(ResolveArchiveResourceId(3, 1, 1), 310u);
  EXPECT_EQ(ResolveArchiveResourceId(3, 1, 0), 310u);
  EXPECT_EQ(ResolveArchiveResourceId(0, 0, 0), 0u);
  EXPECT_EQ(ResolveArchiveResourceId(6, 2, 0), 620u);
}

}  // namespace
}  // namespace game
