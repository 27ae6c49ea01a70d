#include "runtime/audio/alsa_error_routing.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/log_capture.h"

namespace {

using SetErrorHandler = int (*)(void* handler);
using OpenPlayback = int (*)(void** pcm, const char* name, int stream, int mode);

TEST(AlsaErrorRoutingTest, AlsasOwnErrorsGoToTheLogAtDebugLevelAndNotToTheTerminal) {
  // SDL on Debian depends on the ALSA library: it is there wherever we build.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(alsa, nullptr) << dlerror();
  const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  const auto open = reinterpret_cast<OpenPlayback>(dlsym(alsa, "snd_pcm_open"));
  ASSERT_NE(set_handler, nullptr);
  ASSERT_NE(open, nullptr);

  ASSERT_TRUE(zix::audio::RouteAlsaErrorsToLog());
  testing_support::LogCapture log;
  const testing_support::ScopedLogLevel debug("core", spdlog::level::debug);
  ::testing::internal::CaptureStderr();
  void* pcm = nullptr;
  const int opened = open(&pcm, "no_such_output", /*playback*/ 0, 0);
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  set_handler(nullptr);  // ALSA's own handler again
  dlclose(alsa);

  EXPECT_LT(opened, 0);
  EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
  bool logged = false;
  for (const zix::LogEntry& entry : log.Entries()) {
    logged = logged || (entry.level == spdlog::level::debug && entry.logger == "core" &&
                        entry.message.starts_with("Audio: ALSA ") &&
                        entry.message.find("Unknown PCM no_such_output") != std::string::npos);
  }
  EXPECT_TRUE(logged);
}

}  // namespace
