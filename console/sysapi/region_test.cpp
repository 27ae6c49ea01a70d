#include "console/sysapi/region.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/cvar/flag.h"

namespace console::sysapi {
namespace {

TEST(GameRegionTest, TheFlagIsTheRegionTheConsoleReports) {
  const std::optional<zix::cvar::FlagEntry> entry = zix::cvar::GetFlagEntry("game_region");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->category, "Kernel");
  EXPECT_EQ(entry->type, zix::cvar::FlagType::kUint32);

  EXPECT_EQ(zix::cvar::GetFlagByName("game_region"), std::optional<std::string>("255")) << "the default, 0x00FF";
  const u32 saved = zix::cvars::game_region;
  EXPECT_EQ(XGetGameRegion(), saved);
  EXPECT_TRUE(zix::cvar::SetFlagByName("game_region", "1023"));
  EXPECT_EQ(XGetGameRegion(), 0x03FFu);
  EXPECT_FALSE(zix::cvar::SetFlagByName("game_region", "europe"));
  EXPECT_EQ(XGetGameRegion(), 0x03FFu) << "a text that is no number leaves the region alone";
  zix::cvars::game_region = saved;
}

}  // namespace
}  // namespace console::sysapi
