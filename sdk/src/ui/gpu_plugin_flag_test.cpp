#include "sdk/src/ui/gpu_plugin_flag.h"

#include <gtest/gtest.h>

#include "runtime/cvar/flag.h"
#include "testing/process_state.h"

namespace {

TEST(GpuPluginFlagTest, IsRegisteredBeforeMainWithItsCategoryHelpAndLifecycle) {
  const auto entry = zix::cvar::GetFlagEntry("gpu_plugin");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->type, zix::cvar::FlagType::kString);
  EXPECT_EQ(static_cast<int>(entry->type), 6);
  EXPECT_EQ(entry->category, "GPU");
  EXPECT_EQ(entry->help, "GPU emulation plugin to load at startup (e.g. 'gpu'); empty disables GPU emulation");
  EXPECT_EQ(entry->lifecycle, 0);
  EXPECT_FALSE(entry->validator);

  EXPECT_EQ(zix::GpuPluginFlag(), "");
  const testing_support::ScopedFlags flags;
  EXPECT_TRUE(zix::cvar::SetFlagByName("gpu_plugin", "gpu"));
  EXPECT_EQ(zix::GpuPluginFlag(), "gpu");
  EXPECT_EQ(zix::cvar::GetFlagByName("gpu_plugin"), "gpu");
}

}  // namespace
