#include "sdk/src/ui/windowed_app_main.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/kernel/title_exit.h"
#include "sdk/src/ui/program_restart.h"
#include "sdk/src/ui/quit_signals.h"
#include "runtime/logging/logging.h"
#include "runtime/logging/logging_flags.h"
#include "testing/process_state.h"

namespace {

// What happened to the application across one run of the process entry.
struct AppRun {
  int creations = 0;
  std::vector<std::string> events;
  std::map<std::string, std::string> positional;
  int signal_before_creation = 0;  // raised, when not 0, before the application is made
};

class ScriptedApp : public zix::ui::WindowedApp {
 public:
  // kRaiseSIGINT and kRaiseSIGTERM start with nothing that ends the loop, and raise the signal.
  enum class Start { kFail, kQuitFromLoop, kRelaunchFromLoop, kRaiseSIGINT, kRaiseSIGTERM, kWaitForSignal };
  ScriptedApp(zix::ui::WindowedAppContext& context, AppRun& run, Start start, std::vector<std::string> names)
      : WindowedApp(context, "scripted"), run_(run), start_(start) {
    set_positional_option_names(std::move(names));
  }
  ~ScriptedApp() override { run_.events.push_back("destroyed"); }

  bool OnInitialize() override {
    run_.positional = positional_options();
    if (start_ == Start::kRaiseSIGINT || start_ == Start::kRaiseSIGTERM || start_ == Start::kWaitForSignal) {
      run_.events.push_back("initialized");
      if (start_ != Start::kWaitForSignal) raise(start_ == Start::kRaiseSIGINT ? SIGINT : SIGTERM);
      return true;
    }
    // Work left for the loop: a deferred launch, and a posted function.
    app_context().CallInUIThreadDeferred([this] {
      run_.events.push_back("deferred ran");
      // The title asks for its relaunch, as its launch call does, and then ends.
      if (start_ == Start::kRelaunchFromLoop) zix::kernel::RequestTitleRelaunch();
      app_context().QuitFromUIThread();
    });
    app_context().CallInUIThread([this] { run_.events.push_back("posted ran"); });
    run_.events.push_back("initialized");
    return start_ != Start::kFail;
  }
  void OnDestroy() override { run_.events.push_back("OnDestroy"); }
  void OnInterrupted(int signal) override {
    run_.events.push_back(std::string("interrupted ") + zix::ui::QuitSignals::Name(signal));
    WindowedApp::OnInterrupted(signal);
  }

 private:
  AppRun& run_;
  Start start_;
};

int Main(std::vector<std::string> args, AppRun& run, ScriptedApp::Start start, std::vector<std::string> names = {}) {
  args.insert(args.begin(), "quorlan");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return zix::ui::RunWindowedAppMain(static_cast<int>(args.size()), argv.data(), [&](zix::ui::WindowedAppContext& c) {
    if (run.signal_before_creation != 0) raise(run.signal_before_creation);
    ++run.creations;
    return std::make_unique<ScriptedApp>(c, run, start, names);
  });
}

// Main applies the command line, the environment and the configuration file to the flags.
class WindowedAppMainTest : public ::testing::Test {
 protected:
  // Main sets the log levels from the flags; once the flags are back, so are the levels.
  struct LevelsFromFlags {
    ~LevelsFromFlags() { zix::InitLoggingEarly(); }
  } levels_;
  const testing_support::ScopedFlags flags_;
};

TEST_F(WindowedAppMainTest, ReturnsOneWithoutAnApplicationWhenTheContextCannotStart) {
  const testing_support::ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "no_such_driver");
  AppRun run;
  EXPECT_EQ(Main({}, run, ScriptedApp::Start::kQuitFromLoop), 1);
  EXPECT_EQ(run.creations, 0);
}

TEST_F(WindowedAppMainTest, AFailedStartUpReturnsOneAfterTeardownWithoutRunningTheLoop) {
  AppRun run;
  EXPECT_EQ(Main({}, run, ScriptedApp::Start::kFail), 1);
  EXPECT_EQ(run.creations, 1);
  // The posted function still runs after start-up; the deferred launch never starts.
  EXPECT_EQ(run.events, (std::vector<std::string>{"initialized", "posted ran", "OnDestroy", "destroyed"}));
}

TEST_F(WindowedAppMainTest, OtherwiseReturnsTheLoopsResult) {
  AppRun run;
  EXPECT_EQ(Main({"--log_level=warn"}, run, ScriptedApp::Start::kQuitFromLoop), 0);
  EXPECT_EQ(run.events,
            (std::vector<std::string>{"initialized", "posted ran", "deferred ran", "OnDestroy", "destroyed"}));
  EXPECT_EQ(zix::cvars::log_level, "warn");  // the command line was applied first
}

TEST_F(WindowedAppMainTest, ATitleThatAskedForItsRelaunchIsRestartedWithTheOriginalArgumentsAfterTeardown) {
  std::vector<std::vector<std::string>> restarts;
  AppRun* current = nullptr;
  const zix::ui::RestartExecutor previous = zix::ui::SetRestartExecutor([&](const std::vector<std::string>& args) {
    restarts.push_back(args);
    current->events.push_back("restarted");
    return 0;
  });
  AppRun run;
  current = &run;
  EXPECT_EQ(Main({"--log_level=warn", "--", "extra"}, run, ScriptedApp::Start::kRelaunchFromLoop), 0);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], (std::vector<std::string>{"quorlan", "--log_level=warn", "--", "extra"}));
  EXPECT_EQ(run.events, (std::vector<std::string>{"initialized", "posted ran", "deferred ran", "OnDestroy", "destroyed",
                                                  "restarted"}));
  EXPECT_FALSE(zix::kernel::TitleRelaunchRequested());
  EXPECT_FALSE(zix::kernel::TitleExitRequested());

  // Without the request, or after a failed start-up, nothing restarts.
  AppRun plain;
  current = &plain;
  EXPECT_EQ(Main({}, plain, ScriptedApp::Start::kQuitFromLoop), 0);
  zix::kernel::RequestTitleRelaunch();
  EXPECT_EQ(zix::ui::RestartIfRequested(1, {"quorlan"}), 1);
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_FALSE(zix::kernel::TitleRelaunchRequested());
  zix::ui::SetRestartExecutor(previous);
  EXPECT_EQ(zix::ui::RestartIfRequested(0, {"quorlan"}), 0);
}

TEST_F(WindowedAppMainTest, TheRestartStartsTheProcessesOwnExecutableWithTheArgumentsGiven) {
  // In a child: this test program itself starts again, lists its tests and ends with 0; a restart
  // that did not happen would return 1 instead.
  EXPECT_EXIT(
      {
        zix::kernel::RequestTitleRelaunch();
        std::exit(zix::ui::RestartIfRequested(0, {"shell_tests", "--gtest_list_tests",
                                                  "--gtest_filter=WindowedAppMainTest.*"}) + 10);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowedAppMainTest, AQuitSignalDuringStartUpReachesTheApplicationOnTheUIThreadAndEndsTheLoop) {
  struct sigaction before_int {}, before_term {};
  sigaction(SIGINT, nullptr, &before_int);
  sigaction(SIGTERM, nullptr, &before_term);
  struct Case {
    const char* name;
    ScriptedApp::Start start;
    int before_creation;
    const char* event;
  };
  const Case cases[] = {
      {"Ctrl+C while the application starts", ScriptedApp::Start::kRaiseSIGINT, 0, "interrupted SIGINT"},
      {"SIGTERM while the application starts", ScriptedApp::Start::kRaiseSIGTERM, 0, "interrupted SIGTERM"},
      // Before the application exists the signal waits for it, and is not lost.
      {"Ctrl+C before the application exists", ScriptedApp::Start::kWaitForSignal, SIGINT, "interrupted SIGINT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun run;
    run.signal_before_creation = c.before_creation;
    EXPECT_EQ(Main({}, run, c.start), 0);
    EXPECT_EQ(run.events, (std::vector<std::string>{"initialized", c.event, "OnDestroy", "destroyed"}));
  }
  // After the run the signals are handled as before it.
  struct sigaction after_int {}, after_term {};
  sigaction(SIGINT, nullptr, &after_int);
  sigaction(SIGTERM, nullptr, &after_term);
  EXPECT_EQ(after_int.sa_handler, before_int.sa_handler);
  EXPECT_EQ(after_term.sa_handler, before_term.sa_handler);
}

TEST_F(WindowedAppMainTest, PositionalArgumentsBindOnlyToDeclaredNames) {
  AppRun run;
  Main({"one", "two"}, run, ScriptedApp::Start::kFail);
  EXPECT_TRUE(run.positional.empty());  // no names declared: ignored

  AppRun named;
  Main({"one", "two"}, named, ScriptedApp::Start::kFail, {"target", "mode", "extra"});
  EXPECT_EQ(named.positional, (std::map<std::string, std::string>{{"target", "one"}, {"mode", "two"}}));

  AppRun fewer;
  Main({"one", "two"}, fewer, ScriptedApp::Start::kFail, {"target"});
  EXPECT_EQ(fewer.positional, (std::map<std::string, std::string>{{"target", "one"}}));
}

TEST_F(WindowedAppMainTest, HelpExitsWithZeroBeforeAnythingStarts) {
  AppRun run;
  EXPECT_EXIT(Main({"--help"}, run, ScriptedApp::Start::kFail), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Main({"--no_such_flag"}, run, ScriptedApp::Start::kFail), ::testing::ExitedWithCode(1),
              "unknown flag --no_such_flag");
}

TEST_F(WindowedAppMainTest, TheEnvironmentAddsToTheCommandLineWithoutOverridingIt) {
  const testing_support::ScopedEnvironmentVariable level("QUORLAN_LOG_LEVEL", "error");
  const testing_support::ScopedEnvironmentVariable verbose("QUORLAN_LOG_VERBOSE", "true");
  AppRun run;
  Main({"--log_level=warn"}, run, ScriptedApp::Start::kFail);
  EXPECT_EQ(zix::cvars::log_level, "warn");
  EXPECT_TRUE(zix::cvars::log_verbose);
}

}  // namespace
