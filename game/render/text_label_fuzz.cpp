// libFuzzer target: a random font (pages, glyph codes and sizes, kerning pairs) and a random text
// (any UTF-8 bytes, or 16-bit units with any length word) given to a text label, which is
// rebuilt, measured, fitted, turned into glyph quads and drawn. Built by the fuzz preset and run
// by scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/render/text_label_fuzz_harness.h"
#include "runtime/logging/logging.h"
#include "testing/console_memory_fixture.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return game::text_label_fuzzing::SeedInputs(); });
  // Refused fonts are logged; for most inputs that is the expected outcome.
  for (const char* category : {"render", "system"}) zix::Logger(category).set_level(spdlog::level::off);
  guest::ResetMemory();
  testing_support::PrepareConsoleImage();
  game::text_label_fuzzing::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = game::text_label_fuzzing::RunInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "text label fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
