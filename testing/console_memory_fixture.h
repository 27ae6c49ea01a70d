// GoogleTest fixture for code over console memory: every test starts with zeroed console memory,
// the global function table built and installed, the image data written and the static
// initialisers run (where the program has the console C runtime), as at start-up.
#pragma once

#include <gtest/gtest.h>

namespace testing_support {

// Does for a test what the runtime does at start-up. Fails the test with the reason when the
// function table or the image data are inconsistent.
void PrepareConsoleImage();

class ConsoleMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace testing_support
