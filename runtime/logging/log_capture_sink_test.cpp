#include "runtime/logging/log_capture_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Log(zix::LogCaptureSink& sink, std::string_view logger, spdlog::level::level_enum level, std::string_view text) {
  sink.log(spdlog::details::log_msg(logger, level, text));
}

TEST(LogCaptureSinkTest, KeepsTheLast2048RecordsAndCountsThemAll) {
  zix::LogCaptureSink sink;
  sink.set_pattern("%v");
  for (int i = 0; i < 2049; ++i) Log(sink, "core", spdlog::level::info, "record " + std::to_string(i));

  std::lock_guard lock(sink.ring_mutex);
  EXPECT_EQ(sink.count, 2048u);
  EXPECT_EQ(sink.total, 2049u);
  EXPECT_EQ(sink.head, 1u);
  EXPECT_EQ(sink.entries[0].message, "record 2048");  // the first record is overwritten by the last
  EXPECT_EQ(sink.entries[1].message, "record 1");     // the oldest now held
  EXPECT_EQ(sink.entries[2047].message, "record 2047");
}

TEST(LogCaptureSinkTest, StoresLevelLoggerAndTheLineWithoutItsLineEnds) {
  zix::LogCaptureSink sink;
  sink.set_pattern("%v");  // the sink adds the line feed of its own pattern too
  Log(sink, "cpu", spdlog::level::warn, "text\r\n\n");
  Log(sink, "core", spdlog::level::err, "\r\n\n");
  Log(sink, "core", spdlog::level::debug, "in\r\nside");

  std::lock_guard lock(sink.ring_mutex);
  ASSERT_EQ(sink.count, 3u);
  EXPECT_EQ(sink.entries[0].level, spdlog::level::warn);
  EXPECT_EQ(sink.entries[0].logger, "cpu");
  EXPECT_EQ(sink.entries[0].message, "text");
  EXPECT_EQ(sink.entries[1].level, spdlog::level::err);
  EXPECT_EQ(sink.entries[1].message, "");
  EXPECT_EQ(sink.entries[2].message, "in\r\nside");
  EXPECT_EQ(zix::LogEntry{}.level, spdlog::level::info);
}

TEST(LogCaptureSinkTest, FormatsWithItsPattern) {
  zix::LogCaptureSink sink;
  sink.set_pattern("[%n] [%l] %v");
  Log(sink, "core", spdlog::level::info, "hello");
  std::lock_guard lock(sink.ring_mutex);
  EXPECT_EQ(sink.entries[0].message, "[core] [info] hello");
}

}  // namespace
