// libFuzzer target: arbitrary bytes as string archives (table form from a pack, document form as
// a request's data), a vibration bank (directly and from a pack) and a font file. Built by the fuzz
// preset and run by scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/system/system_data_fuzz_harness.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::system_data_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::SystemLog().set_level(spdlog::level::off);
  zix::CoreLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::system_data_fuzzing::PrepareHeaps();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::system_data_fuzzing::RunSystemDataInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "system data fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
