// libFuzzer target: arbitrary bytes as a main directory file, a name list or an archive's first
// sectors (the first byte picks which), loaded into an archive directory that is then searched.
// Built by the fuzz preset and run by scripts/fuzz, which first has it write its seed inputs
// (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/system/archive_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"

namespace {
std::unique_ptr<game::archive_fuzzing::GameFolder> folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("FUZZ_WRITE_SEEDS")) {
    int n = 0;
    for (const auto& seed : game::archive_fuzzing::SeedInputs()) {
      const std::string path = std::string(seeds) + "/seed-" + std::to_string(n++);
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
      }
    }
    std::exit(0);
  }
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::Logger("system").set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::archive_fuzzing::PrepareHeaps();
  folder = std::make_unique<game::archive_fuzzing::GameFolder>();
  // The temporary folder goes when the fuzzer ends.
  std::atexit([] { folder.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::archive_fuzzing::RunArchiveInput(*folder, data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "archive fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
