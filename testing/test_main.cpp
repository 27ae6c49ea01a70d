// The main of every test program: tests run headless (SDL's dummy video and audio drivers) unless
// the caller chose otherwise, and death tests re-run the program rather than fork a threaded one.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", /*overwrite=*/0);
  setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
