#include "tools/sample_game_data.h"

#include <fstream>
#include <system_error>

#include "game/system/archive_data_names.h"
#include "tools/xex_images.h"

namespace sample_data {

namespace {

bool WriteFile(const std::filesystem::path& file, const Bytes& bytes, std::string* error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// The sample data's sectors: each filled with its own number.
Bytes SampleArchiveData(uint32_t sectors) {
  Bytes data(size_t{sectors} * kArchiveSector);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / kArchiveSector + 1);
  return data;
}

}  // namespace

std::vector<DirectoryEntry> SampleDirectoryEntries() {
  return {Entry("CHAR", ChildKeys::kId, 0, {IdChild(0x0001, 3), IdChild(0x1A2B, 9), IdChild(0x00FF, 8)}),
          Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("MENU", 4, 4), KeyChild("HELP", 5, 16)}),
          Entry("SCNE", ChildKeys::kName, 0, {KeyChild("TITLE", 7, 8), KeyChild("OPTIONS", 8, 8)})};
}

std::vector<SampleArchiveEntry> SampleArchiveEntries() {
  return {{"CHAR/0001", 8, 3},  {"CHAR/1A2B", 9, 9},    {"CHAR/00FF", 11, 8},     {"TEXT/MENU", 12, 4},
          {"TEXT/HELP", 13, 16}, {"SCNE/TITLE", 15, 8}, {"SCNE/OPTIONS", 16, 8}};
}

bool WriteSampleGameData(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  namespace names = game::archive_names;
  const std::vector<DirectoryEntry> entries = SampleDirectoryEntries();
  return WriteFile(folder / "default.xex", ExecutableHeader(kSampleVersion, kSampleTitleId), error) &&
         WriteFile(folder / "default.xexp", PatchHeader(kSamplePatchTarget, kSampleVersion), error) &&
         WriteFile(folder / names::kSampleMainDirectoryFile, MainDirectory({entries}), error) &&
         WriteFile(folder / names::kSampleNameListFile, NameList({names::kSampleArchiveName}), error) &&
         WriteFile(folder / names::kSampleArchiveFile, ArchiveFile(FileSection(entries), SampleArchiveData(9)), error);
}

}  // namespace sample_data
