// Fixture of the game audio's tests: game heaps, an object registry, the capture device as the
// audio output, a 60 Hz frame step and a sound manager whose channel table is filled from a test
// pack (cues 0 to 221 loop a tone from the in-memory wave bank; cue 1 is a short one that ends).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/sysapi/launch.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_data_request.h"
#include "game/audio/sound_player.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/render/display_modes.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/capture_audio_system.h"
#include "tools/cue_data_builder.h"
#include "tools/pack_builder.h"

namespace game::sound_testing {

// The heap that takes the rest of the test region: room for the banks' blocks.
inline constexpr u32 kTestSoundHeap = 2;
inline constexpr u32 kShortCue = 1;
inline constexpr u32 kTestCueCount = 222;
inline constexpr u32 kShortCueFrames = 480;  // 10 ms at 48 kHz

inline std::vector<u8> TestSoundPack(bool settings = true, bool waves = true, bool sounds = true) {
  std::vector<sample_data::WaveSpec> tones(2);
  for (auto& wave : tones) wave.sampleRate = 48000;
  tones[0].bytes = sample_data::Pcm16Bytes(sample_data::ToPcm16(sample_data::SineTone(440.0, 48000, 4800, 0.5f)));
  tones[1].bytes =
      sample_data::Pcm16Bytes(sample_data::ToPcm16(sample_data::SineTone(660.0, 48000, kShortCueFrames, 0.5f)));
  std::vector<sample_data::CueSpec> cues(kTestCueCount, sample_data::CueSpec{0, 255, 0, 100});
  cues[kShortCue] = {0, 0, 1, 100};
  sample_data::PackBuilder pack;
  if (settings) pack.Add(kSoundSettingsKey, sample_data::CueSettingsBlock());
  if (waves) pack.Add(kSoundWaveBankKey, sample_data::WaveBankBlock(0, tones));
  if (sounds) pack.Add(kSoundBankKey, sample_data::SoundBankBlock(cues));
  return pack.Build();
}

class SoundManagerTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    capture_ = std::make_unique<testing_support::CaptureAudioSystem>();
    CreateObjectRegistry(16);
    DisplayRecordData->frameStep = 1.0f / 60.0f;
    CreateGlmsManager(kTestSoundHeap);
    manager_ = GetGlmsManager();
    ASSERT_NE(manager_, 0u);
  }
  void TearDown() override {
    DestroyGlmsManager();
    DestroyObjectRegistry();
    console::sysapi::SetMusicPlayerUserMusicPlaying(false);
    capture_.reset();
    GameHeapTest::TearDown();
  }

  GlmsManager* M() const { return guest::View<GlmsManager>(manager_); }
  u32 Table() const { return M()->channelTable; }
  u32 Player() const { return M()->soundPlayer; }
  SoundChannelEntry* Entry(u32 handle) const {
    return guest::View<SoundChannelEntry>(GetChannelEntry(Table(), handle));
  }

  // Delivers `pack` to the manager's sound-data request as the request service would.
  void Deliver(const std::vector<u8>& pack) {
    // An empty delivery comes without a block.
    const u32 block = pack.empty() ? 0 : AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    ASSERT_TRUE(pack.empty() || block != 0);
    guest::WriteBytes(block, pack.data(), pack.size());
    const u32 request = M()->soundDataRequest;
    guest::View<SoundDataRequest>(request)->channelTable = Table();
    guest::View<SoundDataRequest>(request)->heapIndex = kTestSoundHeap;
    SoundDataRequest::OnLoaded(request, block, static_cast<u32>(pack.size()));
    if (block != 0) FreeHeapBlock(block, 0);
    guest::View<AsyncRequest>(request)->done = 1;
  }
  void LoadTestPack() { Deliver(TestSoundPack()); }
  // A new, empty channel table in place of the manager's (the cue engine stays as it is).
  void RenewTable() {
    guest::CallVirtual<void>(Table(), SoundChannelTable::kDeletingDestructorSlot, 1u);
    const u32 saved = GetThreadHeapIndex();
    SetThreadHeapIndex(kTestSoundHeap);
    M()->channelTable = SoundChannelTable::Create();
    SetThreadHeapIndex(saved);
    ASSERT_NE(Table(), 0u);
  }

  // One frame of the registry's listener hooks.
  void Frame() {
    GlmsManager::Update(manager_);
    GlmsManager::UpdatePlayback(manager_);
  }
  // Renders `frames` output frames and answers their largest magnitude.
  float RenderPeak(u32 frames = 960) {
    float peak = 0.0f;
    for (float s : capture_->Render(frames)) peak = std::max(peak, s < 0 ? -s : s);
    return peak;
  }

  std::unique_ptr<testing_support::CaptureAudioSystem> capture_;
  u32 manager_ = 0;
};

}  // namespace game::sound_testing
