// libFuzzer target: arbitrary bytes as a layout file (parsed plainly or with group expansion), as a
// pack delivered to a layout, and as a layout-data pack that is built, bound and played. Built by
// the fuzz preset and run by scripts/fuzz, which first has it write its seed inputs
// (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/framework/slots/layout_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::layout_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  for (const char* category : {"framework", "render", "ctrp", "system", "gfxutil"}) {
    zix::Logger(category).set_level(spdlog::level::off);
  }
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::layout_fuzzing::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::layout_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "layout fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
