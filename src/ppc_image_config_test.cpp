#include "src/ppc_image_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PPCImageConfigTest, DescribesTheConsoleImageAndItsFunctionTable) {
  const zix::PPCImageInfo& info = quorlan::PPCImageConfig;
  EXPECT_EQ(info.code_base, 0x82080000u);
  EXPECT_EQ(info.code_size, 0x3A8A2Cu);
  EXPECT_EQ(info.image_base, 0x82000000u);
  EXPECT_EQ(info.image_size, 0x540000u);
  EXPECT_FALSE(info.init_crt_heap);
  EXPECT_FALSE(info.post_setup_hook);

  std::string error;
  ASSERT_TRUE(quorlan::BuildFunctionTable(&error)) << error;
  ASSERT_NE(info.func_mappings, nullptr);
  // Ascending and ended by a zero pair.
  const zix::PPCFuncMapping* m = info.func_mappings;
  for (; m->guest != 0; ++m) {
    if (m[1].guest != 0) {
      EXPECT_LT(m->guest, m[1].guest);
    }
  }
  EXPECT_EQ(m->host, nullptr);
}

}  // namespace
