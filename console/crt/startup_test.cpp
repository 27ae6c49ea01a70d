#include "console/crt/startup.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "console/crt/test_support.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "runtime/cpu/entry_point.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/command_line.h"
#include "runtime/kernel/kernel_thread.h"
#include "testing/kernel_fixture.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_journal;

void Note(std::string line) {
  std::lock_guard lock(g_mutex);
  g_journal.push_back(std::move(line));
}

void InitLate() { Note("init 20"); }
void InitEarlyA() { Note("init 10 a"); }
void InitEarlyB() { Note("init 10 b"); }
GUEST_STATIC_INITIALIZER(20, InitLate);
GUEST_STATIC_INITIALIZER(10, InitEarlyA);
GUEST_STATIC_INITIALIZER(10, InitEarlyB);

void ExitFirst() { Note("exit first"); }
void ExitSecond() { Note("exit second"); }
GUEST_FUNCTION_AUTO(ExitFirst);
GUEST_FUNCTION_AUTO(ExitSecond);

// Sleeps until the title ends it.
u32 Sleeper(u32 event) {
  console::sysapi::WaitForSingleObject(event, 0xFFFFFFFF);
  Note("sleeper woke");
  return 0;
}
GUEST_FUNCTION_AUTO(Sleeper);

u32 g_sleeper = 0;

s32 TestMain(s32 argc, u32 argv) {
  std::string line = "main";
  for (s32 i = 0; i < argc; ++i) line += " [" + console::crt::test::ReadText(guest::Load32(argv + 4 * i)) + "]";
  if (guest::Load32(argv + 4 * argc) != 0) line += " (argv not ended)";
  Note(line);
  console::crt::atexit(guest::FunctionAddress(&ExitFirst));
  console::crt::atexit(guest::FunctionAddress(&ExitSecond));
  EXPECT_EQ(console::crt::atexit(0), -1);
  const u32 event = console::sysapi::CreateEvent(0, 1, 0, 0);
  g_sleeper = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&Sleeper), event, 0, 0);
  return 42;
}
GUEST_MAIN(TestMain);

class StartupTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(g_mutex);
      g_journal.clear();
    }
    KernelTest::SetUp();
  }
};

TEST_F(StartupTest, TheMainThreadRunsInitialisersMainWithItsArgumentsExitHandlersAndEndsTheTitle) {
  {
    // The fixture ran the initialisers once already, as every test's start does.
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"init 10 a", "init 10 b", "init 20"}));
    g_journal.clear();
  }
  zix::kernel::SetLoadedCommandLine("game:\\default.xex -w \"two  words\" last");
  std::string error;
  const u32 entry = guest::EntryPointAddress(&error);
  ASSERT_NE(entry, 0u) << error;

  auto thread = zix::kernel::KernelThread::Create(0, entry, 0, false);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(testing_support::Eventually([&] { return thread->ended(); }));
  EXPECT_EQ(thread->exit_code(), 42u);

  std::lock_guard lock(g_mutex);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"init 10 a", "init 10 b", "init 20",
                                                 "main [game:\\default.xex] [-w] [two  words] [last]", "exit second",
                                                 "exit first"}));
  // The thread main started was ended with the title, without waking normally.
  ASSERT_NE(g_sleeper, 0u);
  EXPECT_EQ(console::sysapi::WaitForSingleObject(g_sleeper, 0), 0u);
}

TEST(CommandLineSplitTest, WordsAreSplitAtBlanksOutsideQuotesUpToSixteen) {
  using console::crt::SplitCommandLine;
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(""), Words{});
  EXPECT_EQ(SplitCommandLine("  \t "), Words{});
  EXPECT_EQ(SplitCommandLine("a\tb  c "), (Words{"a", "b", "c"}));
  EXPECT_EQ(SplitCommandLine("x \"a b\"c \"\""), (Words{"x", "a bc", ""}));
  EXPECT_EQ(SplitCommandLine("\"unended quote"), (Words{"unended quote"}));
  std::string many;
  Words first16;
  for (int i = 0; i < 20; ++i) {
    many += std::to_string(i) + " ";
    if (i < 16) first16.push_back(std::to_string(i));
  }
  EXPECT_EQ(SplitCommandLine(many), first16);
}

}  // namespace
