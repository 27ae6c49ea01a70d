#include "runtime/ui/console_dialog.h"

#include <gtest/gtest.h>

#include <spdlog/logger.h>

namespace {

TEST(ConsoleDialogTest, ShowsTheCapturedRecordsNewestLastFromTheChosenLevel) {
  auto sink = std::make_shared<zix::LogCaptureSink>();
  sink->set_pattern("%v");
  spdlog::logger logger("core", sink);
  logger.set_level(spdlog::level::trace);
  // More than the ring holds: the oldest fall out.
  for (uint64_t i = 0; i < zix::LogCaptureSink::kCapacity; ++i) logger.trace("filler {}", i);
  logger.info("first");
  logger.warn("second");
  logger.debug("third");
  logger.error("fourth");

  zix::ui::ConsoleDialog console(nullptr, sink);
  auto messages = [&] {
    std::vector<std::string> out;
    for (const zix::LogEntry& e : console.VisibleEntries()) out.push_back(e.message);
    return out;
  };
  EXPECT_EQ(console.VisibleEntries().size(), zix::LogCaptureSink::kCapacity);
  EXPECT_EQ(console.VisibleEntries().front().message, "filler 4");
  EXPECT_EQ(console.VisibleEntries().back().message, "fourth");

  struct Case {
    spdlog::level::level_enum level;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {spdlog::level::debug, {"first", "second", "third", "fourth"}},
      {spdlog::level::info, {"first", "second", "fourth"}},
      {spdlog::level::warn, {"second", "fourth"}},
      {spdlog::level::critical, {}},
  };
  for (const Case& c : cases) {
    console.set_min_level(c.level);
    EXPECT_EQ(messages(), c.shown) << c.level;
  }

  zix::ui::ConsoleDialog without_sink(nullptr, nullptr);
  EXPECT_TRUE(without_sink.VisibleEntries().empty());
}

}  // namespace
