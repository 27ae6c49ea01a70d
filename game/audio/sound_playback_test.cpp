#include "game/audio/sound_playback.h"

#include <gtest/gtest.h>

#include "game/audio/coded_sound.h"
#include "game/audio/framework_sound.h"
#include "game/audio/sound_test_support.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/console_memory_fixture.h"

namespace game::sound_testing {
namespace {

using SoundPlaybackWithoutManagerTest = testing_support::ConsoleMemoryTest;

TEST_F(SoundPlaybackWithoutManagerTest, EveryOperationIsNeutral) {
  ASSERT_EQ(GetGlmsManager(), 0u);
  EXPECT_EQ(PlaySoundById(10000), kNoSoundHandle);
  EXPECT_EQ(IsSoundHandleActive(0), 0u);
  StopSoundByHandle(0, 1);
  EXPECT_EQ(RequestMusic(70175, 1), 0u);
  EXPECT_EQ(CancelMusic(), 0u);
  EXPECT_EQ(PlayFrameworkSound(10000, 0), kNoSoundHandle);
  EXPECT_EQ(PlayEntityReactionSound(0x1000, 0x2000, 0), -1);
  EXPECT_EQ(EnableStateSounds(), 0u);
  EXPECT_EQ(ResetStateSounds(), 0u);
  EXPECT_EQ(DisableStateSounds(), 0u);
  CallCategoryCallback(0, 0);
}

TEST_F(SoundPlaybackWithoutManagerTest, CodedSoundsLookUpTheirVariant) {
  const CodedSoundEntry* entries = CodedSoundTable->entries;
  for (u32 i = 1; i < kCodedSoundCount; ++i) ASSERT_LT(entries[i - 1].code, entries[i].code) << "sorted";
  for (u32 code : {300u, 301u, 401u, 403u, 600u, 700u, 701u, 702u, 1800u}) {
    bool found = false;
    for (u32 i = 0; i < kCodedSoundCount; ++i) found = found || entries[i].code == code;
    EXPECT_TRUE(found) << code;
  }
  EXPECT_EQ(LookupCodedSound(1800, 0x1000), kNoSoundIndex) << "while the game record's entry flag is 0";
  EXPECT_EQ(LookupCodedSound(999, 0), kNoSoundIndex);
  EXPECT_EQ(LookupCodedSound(999, 0x1000), kNoSoundIndex);
  for (u32 i = 0; i < kCodedSoundCount; ++i) {
    if (entries[i].code == kGatedSoundCode) continue;
    EXPECT_EQ(LookupCodedSound(entries[i].code, 0), entries[i].soundIdA) << entries[i].code;
    EXPECT_EQ(IsValidSoundId(0, entries[i].soundIdC), 1u);
  }
}

class SoundPlaybackTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    LoadTestPack();
  }
  u32 ActiveCount() {
    u32 count = 0;
    for (u32 i = 0; i < kChannelCount; ++i) count += Entry(i)->active;
    return count;
  }
  static u32 IdOf(u32 code) { return LookupCodedSound(code, 0); }
};

TEST_F(SoundPlaybackTest, TheManagerForwardsToItsPlayer) {
  const u32 handle = PlaySoundById(10005);
  ASSERT_EQ(handle, 0u);
  EXPECT_EQ(IsSoundHandleActive(handle), 1u);
  GlmsManager::FadeSoundDown(manager_, kNoSoundHandle);
  GlmsManager::FadeSoundUp(manager_, kNoSoundHandle);
  EXPECT_EQ(Entry(handle)->state, kEntryPlaying);
  GlmsManager::FadeSoundDown(manager_, handle);
  EXPECT_EQ(Entry(handle)->state, kEntryDucking);
  GlmsManager::SetSoundPercent(manager_, handle, 50);
  EXPECT_EQ(Entry(handle)->percent, 50u);
  StopSoundByHandle(handle, 1);
  EXPECT_EQ(Entry(handle)->state, kEntryStopping);
  EXPECT_EQ(PlayFrameworkSound(10016, 7), 1u);
  EXPECT_EQ(Entry(1)->cueIndex, 16u);
  CallCategoryCallback(2, 0);
  EXPECT_EQ(Entry(2)->cueIndex, 3u) << "category 2 holds sound 10003";
}

TEST_F(SoundPlaybackTest, CodedSoundRecordsPlayTheirCodesSound) {
  guest::StackFrame frame;
  const u32 owner = frame.Alloc(64);
  const u32 record = frame.Alloc(4);
  guest::Store32(owner + kCodedSoundOwnerEntityOffset, 0);
  guest::Store32(record, 0x00580200);  // long form: code 0x0258 = 600
  EXPECT_EQ(PlayCodedSound16(owner, record), -1);
  ASSERT_EQ(ActiveCount(), 1u);
  EXPECT_EQ(Entry(0)->cueIndex, SoundIndexOfId(0, IdOf(600)));

  guest::Store32(record, 0x00650000);  // short form: code 101
  EXPECT_EQ(PlayCodedSound8(owner, record), -1);
  ASSERT_EQ(ActiveCount(), 2u);
  EXPECT_EQ(Entry(1)->cueIndex, SoundIndexOfId(0, IdOf(101)));

  // The long form plays a state sound itself.
  guest::Store32(record, 0x00CD0000);  // code 205
  PlayCodedSound16(owner, record);
  EXPECT_EQ(ActiveCount(), 3u);
  guest::Store8(record + 1, 44);  // short code 44 is not a code
  PlayCodedSound8(owner, record);
  EXPECT_EQ(ActiveCount(), 3u);
}

TEST_F(SoundPlaybackTest, PlayCodedSound8LeavesStateSoundsToTheTracker) {
  guest::StackFrame frame;
  const u32 owner = frame.Alloc(64);
  const u32 record = frame.Alloc(4);
  guest::Store32(owner + kCodedSoundOwnerEntityOffset, 0);
  ASSERT_GE(IdOf(205), 30000u);
  ASSERT_LE(IdOf(205), 39999u);
  guest::Store32(record, 0x00CD0000);  // short form: code 205
  PlayCodedSound8(owner, record);
  EXPECT_EQ(ActiveCount(), 0u) << "no state sound tracker";
}

TEST_F(SoundPlaybackTest, ReactionSoundsPlayTheGuardedCodeInStates2000To2005) {
  guest::StackFrame frame;
  const u32 owner = frame.Alloc(0x80);
  const u32 entity = frame.Alloc(sizeof(StateObject));
  for (u32 i = 0; i < 4; ++i) guest::Store16(owner + kOwnerReactionCodesOffset + 2 * i, static_cast<u16>(101 + i));
  guest::View<StateObject>(entity)->stateId = 2003;
  PlayEntityReactionSound(owner, entity, 30);
  EXPECT_EQ(Entry(0)->cueIndex, SoundIndexOfId(0, IdOf(702)));
  PlayEntityReactionSound(owner, entity, 5);
  EXPECT_EQ(Entry(1)->cueIndex, SoundIndexOfId(0, IdOf(600)));
  guest::View<StateObject>(entity)->stateId = 1000;
  PlayEntityReactionSound(owner, entity, 20);
  EXPECT_EQ(Entry(2)->cueIndex, SoundIndexOfId(0, IdOf(103)));
  PlayEntityReactionSound(owner, 0, 20);
  EXPECT_EQ(ActiveCount(), 3u);
}

}  // namespace
}  // namespace game::sound_testing
