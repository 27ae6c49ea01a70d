// libFuzzer target: arbitrary bytes as a pack (opening, look-up, extraction, loading, nesting) and
// as a tagged stream. Built by the fuzz preset and run by scripts/fuzz, which first has it write its
// seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/system/pack_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    int n = 0;
    for (const auto& seed : game::pack_fuzzing::SeedInputs()) {
      const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
      }
    }
    std::exit(0);
  }
  // Refusals are the expected outcome for most inputs; logging each would drown the fuzzer.
  zix::Logger("system").set_level(spdlog::level::off);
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
