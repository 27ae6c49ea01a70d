#include "console/sysapi/disc_error.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/ui/message_box.h"
#include "testing/console_memory_fixture.h"

namespace console::sysapi {
namespace {

using DiscErrorTest = testing_support::ConsoleMemoryTest;

// The message names the archive and the failed step, and the title ends with the stop code.
TEST_F(DiscErrorTest, TheMessageNamesTheArchiveAndStepAndTheTitleEnds) {
  EXPECT_DEATH(
      {
        std::string shown;
        zix::ui::SetMessageBoxSink([&](zix::ui::MessageBoxType, std::string_view text) {
          shown = text;
          fprintf(stderr, "shown: %s\n", shown.c_str());
        });
        ShowDiscErrorAndExit(0, "GAME:\\DATA0.ARC", "the read");
      },
      "shown: The disc is unreadable: the read of \"GAME:\\\\DATA0.ARC\" failed(.|\n)*Stop error 000000FA");
}

}  // namespace
}  // namespace console::sysapi
