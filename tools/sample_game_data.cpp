#include "tools/sample_game_data.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/xex_images.h"

namespace sample_data {

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: make_sample_data <folder>\n"
    "\n"
    "Writes the sample game data (default.xex and default.xexp) into <folder>, making it first.\n"
    "A default.xex or default.xexp there that is not the sample's own is kept: nothing is then written.\n";

// Whether `file` may be written: it does not exist, or it holds exactly `bytes` (an earlier sample).
bool MayReplace(const fs::path& file, const Bytes& bytes) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return true;
  // Only a plain file is read: a FIFO or device would block or answer something else.
  if (!fs::is_regular_file(fs::status(file, ec)) || ec) return false;
  if (fs::file_size(file, ec) != bytes.size() || ec) return false;
  std::ifstream in(file, std::ios::binary);
  const Bytes contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return contents == bytes;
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

}  // namespace

bool WriteSampleGameData(const fs::path& folder, std::string* error, std::vector<fs::path>* kept) {
  const std::pair<fs::path, Bytes> files[] = {
      {folder / "default.xex", ExecutableHeader(kSampleVersion, kSampleTitleId)},
      {folder / "default.xexp", PatchHeader(kSamplePatchTarget, kSampleVersion)},
  };
  std::vector<fs::path> foreign;
  for (const auto& [file, bytes] : files) {
    if (!MayReplace(file, bytes)) foreign.push_back(file);
  }
  if (kept != nullptr) *kept = foreign;
  if (!foreign.empty()) {
    *error = "kept " + foreign[0].string();
    if (foreign.size() > 1) *error += " and " + foreign[1].string();
    *error += foreign.size() > 1 ? " (not the sample's own files)" : " (not the sample's own file)";
    *error += "; nothing was written";
    return false;
  }

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  for (const auto& [file, bytes] : files) {
    if (!WriteFile(file, bytes, error)) return false;
  }
  return true;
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
