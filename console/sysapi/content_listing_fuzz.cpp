// libFuzzer target: content folders on disk as the content listing reads them (folder names and
// display-name files; see content_listing_fuzz_harness.h for the input). Built by the fuzz preset
// and run by scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console/sysapi/content_listing_fuzz_harness.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using console::sysapi::testdata::ContentListingInput;
  testing_support::WriteFuzzSeedsIfAsked([] {
    return std::vector<std::vector<uint8_t>>{
        ContentListingInput({{"00SLOT.SAV", "01(A.Slot one"}, {"MAIN.SAV", "Saved game"}}),
        ContentListingInput({{std::string(43, 'L'), "x"}, {"03.BIN", "\xFF\xFE"}, {".hidden.staging", ""}}),
    };
  });
  // Skipped folders are the expected outcome for many inputs; logging each would drown the fuzzer.
  zix::KernelLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  std::string folder = (std::filesystem::temp_directory_path() / "quorlan-content-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  static const std::filesystem::path made = folder;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
  });
  zix::kernel::SetContentRoots(std::filesystem::path(folder) / "game", std::filesystem::path(folder) / "user");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string failure = console::sysapi::testdata::RunContentListing(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "content listing fuzz: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
