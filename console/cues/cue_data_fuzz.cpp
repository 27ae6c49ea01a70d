// libFuzzer target: arbitrary bytes as the cue engine's data (settings, wave banks decoded in
// memory or read as a streaming bank's table, sound banks, bare Vorbis streams). Built by the fuzz
// preset and run by scripts/fuzz, which first has it write its seed inputs (FUZZ_WRITE_SEEDS=<folder>).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/cues/cue_data_fuzz_harness.h"
#include "testing/fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsIfAsked([] { return console::cues::fuzzing::SeedInputs(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = console::cues::fuzzing::RunCueDataInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "cue data fuzz: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
