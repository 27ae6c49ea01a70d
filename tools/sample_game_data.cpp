#include "tools/sample_game_data.h"

#include <fstream>
#include <system_error>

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

}  // namespace

bool WriteSampleGameData(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  return WriteFile(folder / "default.xex", ExecutableHeader(kSampleVersion, kSampleTitleId), error) &&
         WriteFile(folder / "default.xexp", PatchHeader(kSamplePatchTarget, kSampleVersion), error);
}

}  // namespace sample_data
