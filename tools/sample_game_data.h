// The sample game data folder: what lets the program start without the game's own data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sample_data {

// The unpatched executable's version and the title id of the sample.
inline constexpr uint32_t kSampleVersion = 0x00000005;
inline constexpr uint32_t kSampleTitleId = 0x5A4B0C01;
// The title update that the program requires: from kSampleVersion to this one.
inline constexpr uint32_t kSamplePatchTarget = 0x00000205;

// Writes default.xex (version 0.0.0.5, the sample title id) and default.xexp (0.0.0.5 to 0.0.2.5)
// into `folder`, making it first. A file of that name that is not byte for byte the sample's own
// (the user's real game data, a folder, anything else) is never replaced: then nothing is written,
// `kept` lists those files, and the result is false with the reason. False too, with the reason,
// when a file cannot be written.
bool WriteSampleGameData(const std::filesystem::path& folder, std::string* error,
                         std::vector<std::filesystem::path>* kept = nullptr);

// The program make_sample_data: `args` are its arguments after the program's name. Usage on `out`
// for -h or --help (0); a wrong argument gives the usage on `err` (2); a failure its reason on
// `err` (1).
int MakeSampleDataMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sample_data
