// Writes the sample game data folder:
//   make_sample_data <folder>
#include <cstdio>
#include <string>

#include "tools/sample_game_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!sample_data::WriteSampleGameData(argv[1], &error)) {
    std::fprintf(stderr, "make_sample_data: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
