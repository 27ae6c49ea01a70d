// libFuzzer target: arbitrary bytes as the data of a loaded model, set up, posed, drawn and
// released. Built by the fuzz preset and run by scripts/fuzz, which first has it write its seed
// inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/render/model_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::model_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  for (const char* category : {"render", "gfx"}) zix::Logger(category).set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::model_fuzzing::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::model_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "model fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
