// libFuzzer target: arbitrary bytes as an AG2D block of either variant, attached, bound, played
// with scrubs and resets and pushed into entry objects. Built by the fuzz preset and run by
// scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/render/ag2d_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::ag2d_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  for (const char* category : {"render", "system"}) zix::Logger(category).set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::ag2d_fuzzing::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::ag2d_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "AG2D fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
