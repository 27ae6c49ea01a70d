#include "src/quorlan_app.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/typed_flag.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "src/ppc_image_config.h"

namespace {

TEST(QuorlanAppTest, IsTheProgramsApplicationWithItsNameAndImageDescription) {
  std::string error;
  ASSERT_TRUE(quorlan::BuildFunctionTable(&error)) << error;
  zix::ui::SDLWindowedAppContext context;
  std::unique_ptr<zix::ui::WindowedApp> app = zix::ui::GetWindowedAppCreator()(context);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->name(), "quorlan");
  EXPECT_EQ(&app->app_context(), &context);
  EXPECT_TRUE(app->positional_option_names().empty());
  EXPECT_EQ(app->positional_options_usage(), "");

  // A copy of the image description, function table included.
  const zix::PPCImageInfo& info = static_cast<quorlan::QuorlanApp*>(app.get())->image_info();
  EXPECT_EQ(info.code_base, 0x82080000u);
  EXPECT_EQ(info.image_size, 0x540000u);
  EXPECT_EQ(info.func_mappings, quorlan::PPCImageConfig.func_mappings);
  EXPECT_NE(&info, &quorlan::PPCImageConfig);
}

TEST(QuorlanAppTest, AfterRuntimeSetUpUnclippedDrawVertexShadersRunOnTheProcessor) {
  bool unclipped_on_cpu = false;
  zix::cvar::FlagRegistrar flag(
      zix::cvar::MakeFlagEntry("execute_unclipped_draw_vs_on_cpu", &unclipped_on_cpu, "GPU", ""));
  zix::ui::SDLWindowedAppContext context;
  std::unique_ptr<zix::ui::WindowedApp> app = quorlan::QuorlanApp::Create(context);
  static_cast<quorlan::QuorlanApp*>(app.get())->OnPostSetup();
  EXPECT_TRUE(unclipped_on_cpu);
}

}  // namespace
