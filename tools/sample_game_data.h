// The sample game data folder: what lets the program start without the game's own data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace sample_data {

// The unpatched executable's version and the title id of the sample.
inline constexpr uint32_t kSampleVersion = 0x00000005;
inline constexpr uint32_t kSampleTitleId = 0x5A4B0C01;
// The title update that the program requires: from kSampleVersion to this one.
inline constexpr uint32_t kSamplePatchTarget = 0x00000205;

// Writes default.xex (version 0.0.0.5, the sample title id) and default.xexp (0.0.0.5 to 0.0.2.5)
// into `folder`, making it first. False, with the reason, when a file cannot be written.
bool WriteSampleGameData(const std::filesystem::path& folder, std::string* error);

}  // namespace sample_data
