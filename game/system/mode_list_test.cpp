#include "game/system/mode_list.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

std::vector<std::string> g_modeEvents;

// The active entry: records, when told of a new mode entry, which entry was current then.
void ModeListTestActive_OnNewEntry(u32) {
  const u32 current = guest::View<ModeList>(*ModeListInstance)->current;
  g_modeEvents.push_back(current == 0 ? "notified, none current"
                                  : "notified, current " + std::to_string(guest::View<NamedListEntry>(current)->value));
}
void ModeListTestActive_Delete(u32 entry, u32 flags) {
  g_modeEvents.push_back("active deleted");
  if ((flags & 1) != 0) OperatorDelete(entry);
}
GUEST_FUNCTION_AUTO(ModeListTestActive_OnNewEntry);
GUEST_FUNCTION_AUTO(ModeListTestActive_Delete);
GUEST_CLASS_TABLE(ModeListTestActiveTable, {ModeListTestActive_Delete, ModeListTestActive_OnNewEntry});

class ModeListTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_modeEvents.clear();
    list_ = OperatorNew(sizeof(ModeList));
    ModeList::Construct(list_);
  }

  static u32 NewEntry(u32 value, const char* name = nullptr) {
    const u32 entry = OperatorNew(sizeof(NamedListEntry));
    if (name == nullptr) return NamedListEntry::Construct(entry, value, 0);
    guest::StackFrame frame;
    const u32 text = frame.Alloc(static_cast<u32>(std::strlen(name) + 1));
    std::strcpy(guest::View<char>(text), name);
    return NamedListEntry::Construct(entry, value, text);
  }
  static u32 NewActive() {
    const u32 active = OperatorNew(sizeof(NamedListEntry));
    guest::Store32(active, ModeListTestActiveTable.address());
    return active;
  }
  const ModeList& L() const { return *guest::View<ModeList>(list_); }
  static const NamedListEntry& E(u32 entry) { return *guest::View<NamedListEntry>(entry); }

  u32 list_ = 0;
};

TEST_F(ModeListTest, EntriesHandTheListOnAndEmptyItWhenTheLastOneGoes) {
  EXPECT_EQ(GetCurrentModeValue(), 0u);
  EXPECT_EQ(IsModeListEmpty(), 1u);
  const u32 a = NewEntry(2);
  const u32 b = NewEntry(4);
  EXPECT_EQ(L().current, b);
  EXPECT_EQ(L().previousValue, 2u);
  EXPECT_EQ(E(b).previousValue, 2u);
  EXPECT_EQ(GetCurrentModeValue(), 4u);

  NamedListEntry::DeletingDestructor(a, 1);
  EXPECT_EQ(L().current, b) << "destroying an entry that is not current changes nothing";
  EXPECT_EQ(L().previousValue, 2u);

  NamedListEntry::DeletingDestructor(b, 1);
  EXPECT_EQ(L().current, 0u);
  EXPECT_EQ(L().previousValue, 4u);
  EXPECT_EQ(IsModeListEmpty(), 1u);

  const u32 c = NewEntry(6);
  EXPECT_EQ(E(c).previousValue, 4u) << "without a current entry the list's value is taken";
}

TEST_F(ModeListTest, NamesOfUpTo31CharactersAreKept) {
  const std::string name31(31, 'n');
  const std::string name32(32, 'n');
  EXPECT_EQ(std::string(E(NewEntry(1, name31.c_str())).name), name31);
  EXPECT_EQ(std::string(E(NewEntry(1, name32.c_str())).name), "");
  EXPECT_EQ(std::string(E(NewEntry(1)).name), "ModeEntry");
}

TEST_F(ModeListTest, TheActiveEntryHearsOfEachNewEntryBeforeItBecomesCurrent) {
  ReplaceActiveModeEntry(NewActive());
  NewEntry(2);
  NewEntry(4);
  EXPECT_EQ(g_modeEvents, (std::vector<std::string>{"notified, none current", "notified, current 2"}));

  g_modeEvents.clear();
  const u32 replacement = NewActive();
  ReplaceActiveModeEntry(replacement);
  EXPECT_EQ(g_modeEvents, (std::vector<std::string>{"active deleted"}));
  EXPECT_EQ(L().active, replacement);
}

TEST_F(ModeListTest, ShutdownDeletesTheActiveAndTheCurrentEntry) {
  ReplaceActiveModeEntry(NewActive());
  NewEntry(2);
  const u32 current = NewEntry(4);
  g_modeEvents.clear();
  ModeList::Shutdown(list_);
  EXPECT_EQ(*ModeListInstance, 0u);
  EXPECT_EQ(g_modeEvents, (std::vector<std::string>{"active deleted"}));
  EXPECT_EQ(L().active, 0u);
  EXPECT_EQ(L().current, current) << "the unpublished list is left alone by the entry's destructor";
  EXPECT_EQ(IsModeListEmpty(), 1u);
  EXPECT_EQ(GetCurrentModeValue(), 0u);
}

}  // namespace
}  // namespace game
