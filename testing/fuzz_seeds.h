// The seed inputs of a fuzz target. scripts/fuzz first runs each target with FUZZ_WRITE_SEEDS
// naming its corpus folder: the target then writes its seeds there as seed-0, seed-1, … and ends.
// Header-only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

// When FUZZ_WRITE_SEEDS is set, writes what `make_seeds()` gives (byte containers) and ends the
// process; otherwise returns and makes nothing.
template <typename MakeSeeds>
void WriteFuzzSeedsIfAsked(MakeSeeds&& make_seeds) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (folder == nullptr) return;
  int n = 0;
  for (const auto& seed : make_seeds()) {
    const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  std::exit(0);
}

}  // namespace testing_support
