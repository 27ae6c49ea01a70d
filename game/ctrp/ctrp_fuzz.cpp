// libFuzzer target: arbitrary bytes as a CTRP block, loaded and, when it loads, played with
// evaluators that make and move elements. Built by the fuzz preset and run by scripts/fuzz, which
// first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ctrp/ctrp_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::ctrp_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::Logger("ctrp").set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::ctrp_fuzzing::Prepare();
  game::ctrp_fuzzing::BindEvaluators();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::ctrp_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "CTRP fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
