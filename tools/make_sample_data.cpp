// Writes the sample game data folder:
//   make_sample_data <folder>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sample_game_data.h"

int main(int argc, char** argv) {
  return sample_data::MakeSampleDataMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
