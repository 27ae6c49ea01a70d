// libFuzzer target: arbitrary bytes as the launch-data file a previous run left in the user data
// folder, read back by the start-up as the console loader's launch data. Checks that only a whole
// record of the program's own is ever taken, that its kind is always known, and that the sign-in
// check keeps its promise. Built by the fuzz preset and run by scripts/fuzz, which first has it
// write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/sysapi/launch.h"
#include "game/app/launch_data.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

namespace {

namespace fs = std::filesystem;

fs::path userFolder;

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const auto record = [](uint32_t kind, uint32_t sessionUser, size_t size) {
    std::vector<uint8_t> bytes(console::sysapi::kLaunchDataMagic,
                               console::sysapi::kLaunchDataMagic + sizeof(console::sysapi::kLaunchDataMagic));
    std::vector<uint8_t> body(size, 0);
    for (int i = 0; i < 4 && i < static_cast<int>(size); ++i) body[i] = static_cast<uint8_t>(kind >> (24 - 8 * i));
    for (int i = 0; i < 4 && 8 + i < static_cast<int>(size); ++i) {
      body[8 + i] = static_cast<uint8_t>(sessionUser >> (24 - 8 * i));
    }
    if (size > 111) body[111] = 1;
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  for (uint32_t kind = 0; kind <= 5; ++kind) seeds.push_back(record(kind, kind == 2 ? 1 : 0, 116));
  seeds.push_back(record(2, 0, 116));
  seeds.push_back(record(2, 0xFFFFFFFF, 116));
  seeds.push_back(record(1, 0, 115));
  seeds.push_back(record(1, 0, 117));
  seeds.push_back(record(1, 0, 0));
  seeds.push_back({'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
  return seeds;
}

void Fail(const char* what) {
  std::fprintf(stderr, "launch data fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked(Seeds);
  zix::AppLog().set_level(spdlog::level::off);
  zix::KernelLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  std::string folder = (fs::temp_directory_path() / "quorlan-launch-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) Fail("no temporary folder");
  userFolder = fs::path(folder) / "user";
  fs::create_directories(userFolder);
  zix::kernel::SetContentRoots(fs::path(folder) / "game", userFolder);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(userFolder.parent_path(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(console::sysapi::LaunchDataFile(userFolder), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  console::sysapi::ForgetLaunchData();
  *game::StartedByRelaunch = 0;
  game::ReadLaunchData();

  const game::LaunchData& r = *game::LaunchDataRecord;
  const size_t magic = sizeof(console::sysapi::kLaunchDataMagic);
  const bool whole = size == magic + sizeof(game::LaunchData) &&
                     std::memcmp(data, console::sysapi::kLaunchDataMagic, magic) == 0;
  if (r.kind > game::kLaunchDeviceLostRelaunch) Fail("a kind the program does not know was kept");
  if (!whole) {
    std::vector<uint8_t> defaults(sizeof(game::LaunchData), 0);
    defaults[111] = 1;
    if (std::memcmp(guest::HostAddress(game::GetLaunchDataRecord()), defaults.data(), defaults.size()) != 0) {
      Fail("launch data other than one whole record was taken");
    }
  }
  if (*game::StartedByRelaunch != 0 && (r.kind != game::kLaunchUserRelaunch ||
                                        r.userIndex != static_cast<uint32_t>(r.sessionUser.get()))) {
    Fail("the sign-in check marked a relaunch it did not make");
  }
  if (r.kind == game::kLaunchSessionRelaunch && r.sessionUser != 0) Fail("a signed-out session user stayed kind 2");
  return 0;
}
