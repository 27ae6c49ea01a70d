// The sample game data folder: what lets the program start without the game's own data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/archive_images.h"

namespace sample_data {

// The unpatched executable's version and the title id of the sample.
inline constexpr uint32_t kSampleVersion = 0x00000005;
inline constexpr uint32_t kSampleTitleId = 0x5A4B0C01;
// The title update that the program requires: from kSampleVersion to this one.
inline constexpr uint32_t kSamplePatchTarget = 0x00000205;

// An entry of the sample archive as the directory answers it.
struct SampleArchiveEntry {
  std::string path;       // e.g. "CHAR/1A2B"
  uint32_t dataSector;    // in the archive file (the base sector offset 8 included)
  uint32_t sizeWord;      // in 256-byte units
};

// The sample archive's directory: id-keyed, tag-keyed and name-keyed entries.
std::vector<DirectoryEntry> SampleDirectoryEntries();
// Every entry the sample directory holds.
std::vector<SampleArchiveEntry> SampleArchiveEntries();

// Writes default.xex (version 0.0.0.5, the sample title id) and default.xexp (0.0.0.5 to 0.0.2.5)
// into `folder`, making it first; then the archive directory: a main directory with one section,
// the name list naming its archive, and that archive (its own directory and its data). False, with
// the reason, when a file cannot be written.
bool WriteSampleGameData(const std::filesystem::path& folder, std::string* error);

}  // namespace sample_data
