// libFuzzer target: arbitrary bytes as a keyed stream block, converted and searched. Built by the
// fuzz preset and run by scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/entity/script/keyed_stream_fuzz_harness.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::keyed_stream_fuzzing::SeedInputs(); });
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::EntityLog().set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::keyed_stream_fuzzing::RunKeyedStreamInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "keyed stream fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
