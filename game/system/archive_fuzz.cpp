// libFuzzer target: arbitrary bytes as a main directory file, a name list or an archive's first
// sectors (the first byte picks which), loaded into an archive directory that is then searched.
// Built by the fuzz preset and run by scripts/fuzz, which first has it write its seed inputs
// (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/system/archive_fuzz_harness.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

namespace {
std::unique_ptr<game::archive_fuzzing::GameFolder> folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::archive_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::SystemLog().set_level(spdlog::level::off);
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
