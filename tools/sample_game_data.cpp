#include "tools/sample_game_data.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "game/framework/data/font_pack_names.h"
#include "game/system/archive_data_names.h"
#include "testing/image_builder.h"
#include "tools/ag2d_builder.h"
#include "tools/host_quad_effects.h"
#include "tools/layout_builder.h"
#include "tools/pack_builder.h"
#include "tools/sample_effect.h"
#include "tools/sample_font.h"
#include "tools/sample_screen_layout.h"
#include "tools/sample_sound_data.h"
#include "tools/system_data_images.h"
#include "tools/xex_images.h"

namespace sample_data {

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: make_sample_data <folder>\n"
    "\n"
    "Writes the sample game data (default.xex, default.xexp, a small archive directory and the\n"
    "start-up file) into <folder>, making it first. A file there of one of those names that is not\n"
    "the sample's own is kept: nothing is then written.\n";

constexpr char kManifestHeader[] = "quorlan sample data manifest 1";

// The contents of a plain file; nothing for anything else (a FIFO or device would block or answer
// something else) or a file that cannot be read.
std::optional<Bytes> ReadPlainFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) || ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  Bytes contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return contents;
}

// The manifest an earlier run left: file name -> digests of the bytes it wrote. Empty when there is
// none; nothing when a file of that name is not a manifest (it is then not ours either).
std::optional<std::multimap<std::string, std::string>> ReadManifest(const fs::path& folder) {
  const fs::path file = folder / kSampleManifestFile;
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return std::multimap<std::string, std::string>{};
  const std::optional<Bytes> bytes = ReadPlainFile(file);
  if (!bytes) return std::nullopt;
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  std::string line;
  if (!std::getline(in, line) || line != kManifestHeader) return std::nullopt;
  std::multimap<std::string, std::string> digests;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return std::nullopt;
    digests.emplace(line.substr(space + 1), line.substr(0, space));
  }
  return digests;
}

// Whether `file` may be written: it does not exist, it holds exactly `bytes`, or it holds what an
// earlier sample wrote there, as its manifest records (a file the user changed since is kept).
bool MayReplace(const fs::path& file, const Bytes& bytes, const std::multimap<std::string, std::string>& manifest) {
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return true;
  const std::optional<Bytes> contents = ReadPlainFile(file);
  if (!contents) return false;
  if (*contents == bytes) return true;
  const std::string digest = SampleFileDigest(*contents);
  const auto [first, last] = manifest.equal_range(file.filename().string());
  return std::any_of(first, last, [&](const auto& recorded) { return recorded.second == digest; });
}

bool WriteFile(const fs::path& file, const Bytes& bytes, std::string* error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// The folder's lock, held while one writer reads and writes the sample: a second writer waits,
// then finds the sample written and its own. The kernel releases it when the process ends.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    const fs::path file = folder / kSampleLockFile;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
      error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
      return;
    }
    int result = 0;
    do {
      result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) error_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Why the lock is not held; empty when it is.
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// The filler data's sectors; the packs follow them.
constexpr uint32_t kFillerSectors = 9;

uint32_t Units(size_t bytes) { return static_cast<uint32_t>((bytes + 255) / 256); }
uint32_t Sectors(size_t bytes) { return static_cast<uint32_t>((bytes + kArchiveSector - 1) / kArchiveSector); }

struct PackImage {
  std::string tag;
  std::vector<uint8_t> bytes;
};

std::vector<PackImage> PackImages() {
  return {{"FONT", PackBuilder().Add(0, FontFile(RenderedSampleFont().pages)).Build()},
          {"VIBR", PackBuilder().Add(0, VibrationBank(SampleVibrationPatterns(), false)).Build()},
          {kSampleSoundPackTag, SampleSoundPack()}};
}

// The sectors that packs laid out by LayOut take.
uint32_t SectorsOf(const std::vector<SamplePack>& packs) {
  uint32_t sectors = 0;
  for (const SamplePack& pack : packs) sectors += Sectors(size_t{pack.entry.sizeWord} * 256);
  return sectors;
}

// Packs laid out from sector `offset` of the data, each from a sector of its own; the sector after
// the last one is left in `offset`.
std::vector<SamplePack> LayOut(const std::string& folder, std::vector<PackImage> images, uint32_t& offset) {
  std::vector<SamplePack> packs;
  for (PackImage& image : images) {
    const uint32_t units = Units(image.bytes.size());
    packs.push_back({{folder + "/" + image.tag, kArchiveDataSector + offset, units}, std::move(image.bytes)});
    offset += Sectors(size_t{units} * 256);
  }
  return packs;
}

}  // namespace

ArchiveBytes SampleStartupFile() {
  // A resource pack: key 0 the effect bundle of the host's quad effects, key 1 a stored payload.
  const std::string payload = "quorlan sample start-up data\n";
  return PackBuilder().Add(0, HostQuadEffectBundle()).Add(1, PackBytes(payload.begin(), payload.end())).Build();
}

std::vector<SampleSplash> SampleSplashes() {
  return {{"SPL0", 0xFFE0A020}, {"SPL1", 0xFF20A0C0}, {"SPL2", 0xFF8040C0}};
}

std::vector<uint8_t> SampleSplashPicture(uint32_t argb) {
  std::vector<uint32_t> texels(size_t{kSampleSplashWidth} * kSampleSplashHeight, argb);
  return console::gfxutil::testdata::MakePng(kSampleSplashWidth, kSampleSplashHeight, texels);
}

std::vector<uint8_t> SampleSharedPack() {
  PackBuilder pack;
  for (uint32_t key = 0; key < kSampleSharedPackKeys; ++key) {
    const std::string text = "shared start-up resource " + std::to_string(key) + "\n";
    pack.Add(key, PackBytes(text.begin(), text.end()));
  }
  return pack.Build();
}

std::vector<SamplePack> SampleStartupPacks() {
  uint32_t offset = kFillerSectors + SectorsOf(SamplePacks()) + SectorsOf(SampleStringPacks()) +
                    SectorsOf(SampleLayoutPacks()) + SectorsOf(SampleFontSetPacks()) + SectorsOf(SampleEffectPacks());
  std::vector<PackImage> images;
  for (const SampleSplash& splash : SampleSplashes()) {
    images.push_back({splash.tag, PackBuilder().Add(0, SampleSplashPicture(splash.argb)).Build()});
  }
  images.push_back({"COMN", SampleSharedPack()});
  images.push_back({"COMW", SampleSharedPack()});
  return LayOut("SYST", std::move(images), offset);
}

std::vector<SamplePack> SamplePacks() {
  uint32_t offset = kFillerSectors;
  return LayOut("SYST", PackImages(), offset);
}

std::vector<SampleText> SampleTexts() {
  return {{0, 20000, "Start"},      {0, 20001, "Options"},   {0, 20002, "Quit"},
          {1, 30000, "Loading..."}, {1, 30001, "Saving..."}, {2, 25000, "Yes"},
          {3, 1, "One"},            {4, 2, "Two"},           {5, 3, "Three"}};
}

std::vector<SamplePack> SampleStringPacks() {
  PackBuilder pack;
  for (uint32_t bank = 0; bank < 6; ++bank) {
    std::vector<StringSpec> strings;
    for (const SampleText& t : SampleTexts()) {
      if (t.bank == bank) strings.push_back({static_cast<int32_t>(t.id), t.text});
    }
    pack.Add(bank, StringArchiveEntry(strings));
  }
  uint32_t offset = kFillerSectors + SectorsOf(SamplePacks());
  return LayOut("LANG", {{"S56L0", pack.Build()}}, offset);
}

LayoutDescription SampleLayout() {
  LayoutDescription d;
  d.version = 2;
  d.types = {LayoutType(1, 2, 0, "backdrop"), LayoutType(2, 1, 0, "label"), LayoutType(3, 3, 0, "picture"),
             LayoutType(4, 5, 0, "animation"), LayoutType(5, 9, 1, "menu item"), LayoutType(6, 11, 0, "screen")};
  // The screen: a backdrop, the logo, the cursor's animation and three menu items, each an instance
  // of group 1 (a plate and its label).
  std::vector<LayoutSlotDescription> screen = {LayoutSlot(0, "backdrop", 640, 360, 1280, 720),
                                               LayoutSlot(2, "logo", 640, 160, 256, 128),
                                               LayoutSlot(3, "pulse", 400, 360, 32, 32)};
  screen[0].colour = {0.1f, 0.1f, 0.2f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    screen.push_back(LayoutSlot(4, "item", 640, 360.0f + 60.0f * static_cast<float>(i), 0, 0));
  }
  LayoutSlotDescription label = LayoutSlot(1, "label", 0, 0, 300, 40);
  label.textMode = 1;
  d.groups = {screen, {LayoutSlot(0, "plate", 0, 0, 320, 48), label}};
  d.stringIds = {20000, 20001, 20002};
  return d;
}

std::vector<uint8_t> SampleLayoutData() {
  Ag2dDescription pulse;
  pulse.frameCount = 60;
  pulse.names = {"cursor"};
  pulse.entries = {Ag2dEntryDescription{0, 0, 0, 0}};
  Ag2dTrackDescription track;
  track.flags = 0x1 | 0x2;  // position and scale
  track.evaluatorKind = 3;
  Ag2dKeyDescription from, to;
  to.frame = 60;
  to.scaleX = 1.5f;
  to.scaleY = 1.5f;
  track.keys = {from, to};
  pulse.tracks = {track};
  return BuildLayoutDataPack({{"logo", BuildSolidBmp(64, 32, 0xE0A020)}, {"cursor", BuildSolidBmp(16, 16, 0xFFFFFF)}},
                             {{"pulse", BuildAg2dTagged(pulse)}});
}

std::vector<SamplePack> SampleLayoutPacks() {
  namespace fonts = game::font_pack_names;
  static_assert(std::string_view(fonts::kScreenFolder) == "SCRN", "the font pack lies beside the layouts");
  uint32_t offset = kFillerSectors + SectorsOf(SamplePacks()) + SectorsOf(SampleStringPacks());
  return LayOut(fonts::kScreenFolder,
                {{"LAYT", PackBuilder()
                              .Add(kSampleLayoutKey, BuildLayoutFile(SampleLayout()))
                              .Add(kSampleScreenLayoutKey, BuildLayoutFile(SampleScreenLayout()))
                              .Build()},
                 {"LDAT", SampleLayoutData()},
                 {"SDAT", SampleScreenLayoutData()},
                 {fonts::kScreenTag, SampleFontPack()}},
                offset);
}

std::vector<SamplePack> SampleFontSetPacks() {
  namespace fonts = game::font_pack_names;
  uint32_t offset =
      kFillerSectors + SectorsOf(SamplePacks()) + SectorsOf(SampleStringPacks()) + SectorsOf(SampleLayoutPacks());
  return LayOut(fonts::kNamedFolder, {{fonts::kSampleSetName, SampleFontPack()}}, offset);
}

std::vector<SamplePack> SampleEffectPacks() {
  uint32_t offset = kFillerSectors + SectorsOf(SamplePacks()) + SectorsOf(SampleStringPacks()) +
                    SectorsOf(SampleLayoutPacks()) + SectorsOf(SampleFontSetPacks());
  return LayOut("EFCT", {{"SAMPLE", SampleEffectPack()}}, offset);
}

namespace {

// The directory's children of packs laid out by LayOut, named by what follows their folder.
std::vector<DirectoryChild> ChildrenOf(const std::vector<SamplePack>& packs) {
  std::vector<DirectoryChild> children;
  for (const SamplePack& pack : packs) {
    const std::string name = pack.entry.path.substr(pack.entry.path.find('/') + 1);
    children.push_back(KeyChild(name, pack.entry.dataSector - kArchiveDataSector, pack.entry.sizeWord));
  }
  return children;
}

}  // namespace

std::vector<DirectoryEntry> SampleDirectoryEntries() {
  // The system folder's children are looked up by their tags in order.
  std::vector<DirectoryChild> system = ChildrenOf(SamplePacks());
  for (DirectoryChild& child : ChildrenOf(SampleStartupPacks())) system.push_back(std::move(child));
  std::sort(system.begin(), system.end(), [](const DirectoryChild& x, const DirectoryChild& y) { return x.key < y.key; });
  return {Entry("CHAR", ChildKeys::kId, 0, {IdChild(0x0001, 3), IdChild(0x1A2B, 9), IdChild(0x00FF, 8)}),
          Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("MENU", 4, 4), KeyChild("HELP", 5, 16)}),
          Entry("SCNE", ChildKeys::kName, 0, {KeyChild("TITLE", 7, 8), KeyChild("OPTIONS", 8, 8)}),
          Entry("SYST", ChildKeys::kTag, 0, system),
          Entry("LANG", ChildKeys::kName, 0, ChildrenOf(SampleStringPacks())),
          Entry("SCRN", ChildKeys::kTag, 0, ChildrenOf(SampleLayoutPacks())),
          Entry(game::font_pack_names::kNamedFolder, ChildKeys::kName, 0, ChildrenOf(SampleFontSetPacks())),
          Entry("EFCT", ChildKeys::kName, 0, ChildrenOf(SampleEffectPacks()))};
}

std::vector<SampleArchiveEntry> SampleArchiveEntries() {
  return {{"CHAR/0001", 8, 3},  {"CHAR/1A2B", 9, 9},    {"CHAR/00FF", 11, 8},     {"TEXT/MENU", 12, 4},
          {"TEXT/HELP", 13, 16}, {"SCNE/TITLE", 15, 8}, {"SCNE/OPTIONS", 16, 8}};
}

namespace {

// The sample data: the filler sectors, each filled with its own number, then the packs, each from
// a sector of its own.
Bytes SampleArchiveData() {
  Bytes data(size_t{kFillerSectors} * kArchiveSector);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / kArchiveSector + 1);
  std::vector<SamplePack> packs = SamplePacks();
  for (SamplePack& pack : SampleStringPacks()) packs.push_back(std::move(pack));
  for (SamplePack& pack : SampleLayoutPacks()) packs.push_back(std::move(pack));
  for (SamplePack& pack : SampleFontSetPacks()) packs.push_back(std::move(pack));
  for (SamplePack& pack : SampleEffectPacks()) packs.push_back(std::move(pack));
  for (SamplePack& pack : SampleStartupPacks()) packs.push_back(std::move(pack));
  for (const SamplePack& pack : packs) {
    const size_t at = size_t{pack.entry.dataSector - kArchiveDataSector} * kArchiveSector;
    data.resize(at, 0);
    data.insert(data.end(), pack.bytes.begin(), pack.bytes.end());
  }
  data.resize((data.size() + kArchiveSector - 1) / kArchiveSector * kArchiveSector, 0);
  return data;
}

}  // namespace

bool WriteSampleGameData(const fs::path& folder, std::string* error, std::vector<fs::path>* kept) {
  namespace names = game::archive_names;
  if (!SampleTypefaceAvailable(error)) return false;
  const std::vector<DirectoryEntry> entries = SampleDirectoryEntries();
  const std::pair<fs::path, Bytes> files[] = {
      {folder / "default.xex", ExecutableHeader(kSampleVersion, kSampleTitleId)},
      {folder / "default.xexp", PatchHeader(kSamplePatchTarget, kSampleVersion)},
      {folder / names::kSampleMainDirectoryFile, MainDirectory({entries})},
      {folder / names::kSampleNameListFile, NameList({names::kSampleArchiveName})},
      {folder / names::kSampleArchiveFile, ArchiveFile(FileSection(entries), SampleArchiveData())},
      {folder / kSampleStartupFile, SampleStartupFile()},
      {folder / kSampleStreamingBankFile, SampleStreamingBank()},
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  const FolderLock lock(folder);
  if (!lock.error().empty()) {
    *error = lock.error();
    return false;
  }

  std::vector<fs::path> foreign;
  const std::optional<std::multimap<std::string, std::string>> manifest = ReadManifest(folder);
  if (!manifest) foreign.push_back(folder / kSampleManifestFile);
  for (const auto& [file, bytes] : files) {
    if (!MayReplace(file, bytes, manifest.value_or(std::multimap<std::string, std::string>{}))) foreign.push_back(file);
  }
  if (kept != nullptr) *kept = foreign;
  if (!foreign.empty()) {
    *error = "kept " + foreign[0].string();
    for (size_t i = 1; i < foreign.size(); ++i) *error += (i + 1 == foreign.size() ? " and " : ", ") + foreign[i].string();
    *error += foreign.size() > 1 ? " (not the sample's own files)" : " (not the sample's own file)";
    *error += "; nothing was written (give an empty folder or one that holds a sample this tool wrote)";
    return false;
  }

  // While the files are written the manifest records both their earlier and their new bytes, so a
  // run cut short leaves nothing that a later run would take for the user's own.
  std::string listing = std::string(kManifestHeader) + "\n";
  for (const auto& [file, bytes] : files) listing += SampleFileDigest(bytes) + " " + file.filename().string() + "\n";
  std::string during = listing;
  for (const auto& [name, digest] : *manifest) during += digest + " " + name + "\n";
  if (!WriteFile(folder / kSampleManifestFile, Bytes(during.begin(), during.end()), error)) return false;
  for (const auto& [file, bytes] : files) {
    if (!WriteFile(file, bytes, error)) return false;
  }
  return WriteFile(folder / kSampleManifestFile, Bytes(listing.begin(), listing.end()), error);
}

std::string SampleFileDigest(const std::vector<uint8_t>& bytes) {
  // FNV-1a over the bytes, with the size: enough to tell a file the tool wrote from one changed since.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  return std::to_string(bytes.size()) + ":" + hex;
}

int MakeSampleDataMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      out << kUsage;
      return 0;
    }
  }
  bool refused = args.size() != 1;
  for (const std::string& arg : args) {
    if (arg.starts_with("-")) {
      err << "make_sample_data: unknown option " << arg << "\n";
      refused = true;
    }
  }
  if (refused) {
    err << kUsage;
    return 2;
  }
  std::string error;
  if (!WriteSampleGameData(args[0], &error)) {
    err << "make_sample_data: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace sample_data
