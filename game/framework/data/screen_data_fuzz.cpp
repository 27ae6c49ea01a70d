// libFuzzer target: arbitrary bytes as a record catalogue file, as the pack a loadable catalogue
// receives and as a font pack. Built by the fuzz preset and run by scripts/fuzz, which first has it write
// its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/framework/data/screen_data_fuzz_harness.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::screen_data_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::FrameworkLog().set_level(spdlog::level::off);
  zix::SystemLog().set_level(spdlog::level::off);
  zix::RenderLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::screen_data_fuzzing::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::screen_data_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "screen data fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
