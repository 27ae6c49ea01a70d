// The sample's sound data: the sound pack that the game's sound data loader reads (keys 0 settings,
// 1000 in-memory wave bank, 5000 sound bank, 6000 cue names) and the streaming wave bank file.
// Cues 0 to 16 (the screen framework's sounds 10000 to 10016) are short generated tones, PCM and
// Vorbis in turn, from bank 0 in the pack; cue 175 (the game flow's music 70175) is a Vorbis loop
// from bank 1, the streaming file, looped until stopped. The other cues have no sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample_data {

// The sound pack in the sample archive: tag "SOND" of the "SYST" folder.
inline constexpr char kSampleSoundPackTag[] = "SOND";
// The streaming wave bank file in the sample folder ("game:\STREAM.QWB"; case does not matter).
inline constexpr char kSampleStreamingBankFile[] = "stream.qwb";

inline constexpr uint32_t kSoundSettingsKey = 0;
inline constexpr uint32_t kSoundWaveBankKey = 1000;
inline constexpr uint32_t kSoundBankKey = 5000;
inline constexpr uint32_t kSoundCueNamesKey = 6000;

inline constexpr uint32_t kSampleToneCues = 17;
inline constexpr uint32_t kSampleMusicCue = 175;

std::vector<uint8_t> SampleSoundPack();
std::vector<uint8_t> SampleStreamingBank();
// The sound bank's cue names, one per cue ("" for cues without sound).
std::vector<std::string> SampleCueNames();

}  // namespace sample_data
