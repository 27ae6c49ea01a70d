// The sample game data folder: what lets the program start without the game's own data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/archive_images.h"
#include "tools/layout_builder.h"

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

// The start-up file that the loader thread reads whole (game:\startup.pak): a small resource pack
// whose key 0 is the effect bundle of the host's quad effects.
inline constexpr char kSampleStartupFile[] = "startup.pak";
ArchiveBytes SampleStartupFile();

// The sample archive's directory: id-keyed, tag-keyed and name-keyed entries.
std::vector<DirectoryEntry> SampleDirectoryEntries();
// The entries of filler data the sample directory holds (each sector filled with its number).
std::vector<SampleArchiveEntry> SampleArchiveEntries();

// Packs of the sample archive, after the filler data: a bitmap font (key 0, the file of the sample
// font of tools/sample_font.h), a vibration bank (key 0) and the sound pack of
// tools/sample_sound_data.h ("SYST/SOND"). The streaming wave bank lies beside the archive.
struct SamplePack {
  SampleArchiveEntry entry;
  std::vector<uint8_t> bytes;  // the pack; the entry's last 256-byte unit is padded with zeros
};
std::vector<SamplePack> SamplePacks();

// The localized texts of the sample: the string pack of text set 56 in language 0 ("LANG/S56L0"),
// after the packs above, with a bank for each of the string table's six slots: key 0 texts
// 20000 to 20002, key 1 texts 30000 and 30001, key 2 text 25000, keys 3 to 5 texts 1, 2 and 3.
inline constexpr int32_t kSampleStringSet = 56;
struct SampleText {
  uint32_t bank;
  uint32_t id;
  std::string text;
};
std::vector<SampleText> SampleTexts();
std::vector<SamplePack> SampleStringPacks();

// A screen layout after the string packs, under "SCRN": "SCRN/LAYT", a pack whose entry
// kSampleLayoutKey is a layout file (version 2: a backdrop, a logo, an animated cursor and three
// instances of a menu-item group, with texts 20000 to 20002), and "SCRN/LDAT", its layout-data
// pack (images "logo" and "cursor" at key 7001, the "AG2D" entry "pulse" at key 7002). The same
// pack holds the screen layout of tools/sample_screen_layout.h at its key, beside it its layout
// data "SCRN/SDAT" and its font pack "SCRN/FONT", the pack of a font set made without a name.
inline constexpr uint32_t kSampleLayoutKey = 1;
LayoutDescription SampleLayout();
std::vector<uint8_t> SampleLayoutData();
std::vector<SamplePack> SampleLayoutPacks();

// After them, the same font pack as the named font set "SAMPLE" asks for it: "FONT/SAMPLE".
std::vector<SamplePack> SampleFontSetPacks();

// After them, the sample's effect pack "EFCT/SAMPLE" (tools/sample_effect.h), name-keyed.
std::vector<SamplePack> SampleEffectPacks();

// The start-up's packs after the effect pack, under "SYST": the splash screens' pictures
// "SYST/SPL0" (the skippable splash), "SYST/SPL1" and "SYST/SPL2" (the load-wait splash and its
// twin), each a pack whose key 0 is a small one-colour PNG; and the shared start-up pack in its
// two forms "SYST/COMN" and "SYST/COMW", keys 0 to 20 each a line of text.
inline constexpr uint32_t kSampleSplashWidth = 64;
inline constexpr uint32_t kSampleSplashHeight = 36;
inline constexpr uint32_t kSampleSharedPackKeys = 21;
struct SampleSplash {
  std::string tag;
  uint32_t argb;  // the picture's one colour
};
std::vector<SampleSplash> SampleSplashes();
std::vector<uint8_t> SampleSplashPicture(uint32_t argb);
std::vector<uint8_t> SampleSharedPack();
std::vector<SamplePack> SampleStartupPacks();

// The file in the sample folder that records what the tool wrote, so that a later, different sample
// may replace an earlier one while a file changed since is kept.
inline constexpr char kSampleManifestFile[] = "sample-manifest.txt";
// The file in the sample folder that a writer locks while it works, so that writers started
// together (two first runs) take turns.
inline constexpr char kSampleLockFile[] = "sample.lock";
// The manifest's digest of a file's bytes: its size and a 64-bit hash.
std::string SampleFileDigest(const std::vector<uint8_t>& bytes);

// Writes default.xex (version 0.0.0.5, the sample title id) and default.xexp (0.0.0.5 to 0.0.2.5)
// into `folder`, making it first; then the archive directory: a main directory with one section,
// the name list naming its archive, and that archive (its own directory, its filler data and its
// packs); the start-up file and the streaming wave bank. The fonts are rendered from a typeface first: without it nothing
// is written and the reason names the package to install. A file of one of those names that is not byte for byte the sample's own (the user's real
// game data, a folder, anything else) is never replaced: then nothing is written, `kept` lists
// those files, and the result is false with the reason. False too, with the reason, when a file cannot be written.
// Writers of one folder take turns through its lock file, so each finds the other's sample whole.
bool WriteSampleGameData(const std::filesystem::path& folder, std::string* error,
                         std::vector<std::filesystem::path>* kept = nullptr);

// The program make_sample_data: `args` are its arguments after the program's name. Usage on `out`
// for -h or --help (0); a wrong argument gives the usage on `err` (2); a failure its reason on
// `err` (1).
int MakeSampleDataMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sample_data
