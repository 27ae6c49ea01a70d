// libFuzzer target: arbitrary bytes as a pack (opening, look-up, extraction, loading, nesting) and
// as a tagged stream. Built by the fuzz preset and run by scripts/fuzz, which first has it write its
// seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/system/pack_fuzz_harness.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::pack_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::SystemLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::pack_fuzzing::PrepareHeaps();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::pack_fuzzing::RunPackInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "pack fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
