// libFuzzer target: arbitrary bytes as an effect bundle (attached, read and loaded into the shader
// library) and as the shader pack it comes in. Built by the fuzz preset and run by scripts/fuzz,
// which first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/render/effect_bundle_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::effect_bundle_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  for (const char* category : {"render", "ctrp", "system", "gfx"}) zix::Logger(category).set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::effect_bundle_fuzzing::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::effect_bundle_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "effect bundle fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
