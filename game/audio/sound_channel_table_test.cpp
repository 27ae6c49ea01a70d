#include "game/audio/sound_channel_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/cues/cue_engine.h"
#include "game/audio/sound_test_support.h"
#include "game/audio/sound_values.h"
#include "runtime/cpu/stack_frame.h"

namespace game::sound_testing {
namespace {

using SoundChannelTableTest = SoundManagerTest;

TEST_F(SoundChannelTableTest, SoundIndexesAndValidIds) {
  struct IndexCase {
    s32 id;
    u32 index;
  };
  for (const IndexCase c : {IndexCase{10016, 16}, {30222, 222}, {9999, 222}, {-5, 222}, {221, 221}, {70175, 175}}) {
    EXPECT_EQ(SoundIndexOfId(0, static_cast<u32>(c.id)), c.index) << c.id;
  }
  struct ValidCase {
    s32 id;
    u32 valid;
  };
  for (const ValidCase c : {ValidCase{10221, 1}, {10222, 0}, {221, 1}, {222, 0}, {-1, 0}, {0, 1}}) {
    EXPECT_EQ(IsValidSoundId(0, static_cast<u32>(c.id)), c.valid) << c.id;
  }
}

TEST_F(SoundChannelTableTest, EntriesByHandleAndAllocation) {
  EXPECT_EQ(GetChannelEntry(Table(), kNoSoundHandle), 0u);
  EXPECT_EQ(GetChannelEntry(Table(), 100), 0u);
  EXPECT_EQ(GetChannelEntry(Table(), 99),
            Table() + offsetof(SoundChannelTable, entries) + 99 * sizeof(SoundChannelEntry));
  const SoundChannelEntry* first = Entry(0);
  EXPECT_EQ(first->cueIndex, kNoCueIndex);
  EXPECT_EQ(first->fadeDuration, kDefaultFadeDuration);
  EXPECT_EQ(first->level, kFadeLevelFull);
  EXPECT_EQ(first->percent, 100u);
  EXPECT_EQ(first->appliedVolume, 100);

  for (u32 i = 0; i < kChannelCount; ++i) {
    ASSERT_EQ(SoundChannelTable::AllocateEntry(Table()), i);
    Entry(i)->state = kEntryPlaying;
  }
  EXPECT_EQ(SoundChannelTable::AllocateEntry(Table()), kNoFreeEntry);
  for (u32 i = 0; i < kChannelCount; ++i) ASSERT_EQ(Entry(i)->state, kEntryPlaying) << i;
  Entry(42)->active = 0;
  EXPECT_EQ(SoundChannelTable::AllocateEntry(Table()), 42u);
  EXPECT_EQ(Entry(42)->state, 0u);
  EXPECT_EQ(Entry(42)->active, 1u);
}

TEST_F(SoundChannelTableTest, AStoppedCueNotificationStopsOnlyAnUnpausedEntry) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(console::cues::kNotificationRecordSize);
  const auto notify = [&](u8 type, u32 context) {
    std::memset(guest::HostAddress(record), 0, console::cues::kNotificationRecordSize);
    guest::Store8(record, type);
    for (u32 i = 0; i < 4; ++i) guest::Store8(record + 5 + i, static_cast<u8>(context >> (24 - 8 * i)));
    OnCueNotification(record);
  };
  const u32 entry = GetChannelEntry(Table(), 3);
  Entry(3)->state = kEntryPlaying;
  notify(2, entry);
  EXPECT_EQ(Entry(3)->state, kEntryPlaying);
  notify(console::cues::kNotifyCueStopped, 0);
  Entry(3)->paused = 1;
  notify(console::cues::kNotifyCueStopped, entry);
  EXPECT_EQ(Entry(3)->state, kEntryPlaying);
  Entry(3)->paused = 0;
  notify(console::cues::kNotifyCueStopped, entry);
  EXPECT_EQ(Entry(3)->state, kEntryStopped);
  OnCueNotification(0);
}

TEST_F(SoundChannelTableTest, CueNamesAreCopiedWithinTheirFieldsAndFreedWithTheTable) {
  guest::StackFrame frame;
  const u32 names = frame.Alloc(3 * kCueNameSize);
  std::memset(guest::HostAddress(names), 0, 3 * kCueNameSize);
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(names)), "alpha");
  std::memset(guest::HostAddress(names + kCueNameSize), 'x', kCueNameSize);  // no terminator
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(names + 2 * kCueNameSize)), "gamma");
  SoundChannelTable::SetCueNames(Table(), names, 3, kTestSoundHeap);
  const SoundChannelTable* t = guest::View<SoundChannelTable>(Table());
  ASSERT_NE(t->cueNames, 0u);
  EXPECT_EQ(t->cueNameCount, 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(t->cueNames)), "alpha");
  EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(t->cueNames + kCueNameSize)), "");
  EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(t->cueNames + 2 * kCueNameSize)), "gamma");

  SoundChannelTable::SetCueNames(Table(), names, 0, kTestSoundHeap);
  EXPECT_EQ(t->cueNames, 0u);
  EXPECT_EQ(t->cueNameCount, 0u);
  SoundChannelTable::SetCueNames(Table(), names, 0x8000000, kTestSoundHeap);
  EXPECT_EQ(t->cueNames, 0u);
  EXPECT_EQ(t->cueNameCount, 0u);
  // Names still kept go with the table when the manager is destroyed.
  SoundChannelTable::SetCueNames(Table(), names, 1, kTestSoundHeap);
  EXPECT_NE(t->cueNames, 0u);
}

}  // namespace
}  // namespace game::sound_testing
