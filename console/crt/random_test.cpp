#include "console/crt/random.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RandomTest, GivesTheClassicSequence) {
  console::crt::srand(1);
  EXPECT_EQ(console::crt::rand(), 41);
  EXPECT_EQ(console::crt::rand(), 18467);
  EXPECT_EQ(console::crt::rand(), 6334);
  console::crt::srand(1);
  EXPECT_EQ(console::crt::rand(), 41) << "srand restarts the sequence";
}

TEST(RandomTest, EveryThreadHasItsOwnSeedStartingAtOne) {
  console::crt::srand(1);
  EXPECT_EQ(console::crt::rand(), 41);

  s32 other_first = -1;
  std::thread other([&] {
    other_first = console::crt::rand();  // a new thread starts as after srand(1)
    console::crt::srand(12345);
    for (int i = 0; i < 10; ++i) console::crt::rand();
  });
  other.join();

  EXPECT_EQ(other_first, 41);
  EXPECT_EQ(console::crt::rand(), 18467) << "the other thread's draws and seed left this thread's sequence alone";
}

}  // namespace
