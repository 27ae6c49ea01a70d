#include "src/quorlan_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/typed_flag.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "src/ppc_image_config.h"
#include "src/title_update.h"
#include "testing/console_memory_fixture.h"
#include "testing/message_box_capture.h"
#include "testing/temp_folder.h"
#include "tools/xex_images.h"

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

namespace {

namespace fs = std::filesystem;

class QuorlanConstructRuntimeTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    std::string error;
    ASSERT_TRUE(quorlan::BuildFunctionTable(&error)) << error;
    ASSERT_TRUE(context.Initialize());
    paths.game_data_root = folder.path() / "game";
    paths.user_data_root = folder.path() / "user";
  }
  bool Construct() {
    std::unique_ptr<zix::ui::WindowedApp> app = quorlan::QuorlanApp::Create(context);
    const bool result = static_cast<quorlan::QuorlanApp*>(app.get())->ConstructRuntime(paths);
    app->OnDestroy();
    return result;
  }
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    folder.Write(relative, std::string(bytes.begin(), bytes.end()));
  }

  testing_support::TempFolder folder;
  zix::ui::SDLWindowedAppContext context;
  testing_support::MessageBoxCapture boxes;
  zix::PathConfig paths;
};

TEST_F(QuorlanConstructRuntimeTest, TheRuntimeIsBuiltOnlyWithTheTitleUpdateAndKeptOnlyWhenItIsApplied) {
  Write("game/default.xex", sample_data::ExecutableHeader(0x5, 0x5A4B0C01));
  EXPECT_FALSE(Construct());  // no patch: the runtime is never built
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("No title update was found."), std::string::npos);

  paths.update_data_root = folder.path() / "update";
  Write("update/default.xexp", sample_data::PatchHeader(0x205, 0x5));
  EXPECT_TRUE(Construct());
  EXPECT_EQ(boxes.Texts().size(), 1u);

  // The patch is right but the executable is not the one it updates.
  Write("game/default.xex", sample_data::ExecutableHeader(0x4, 0x5A4B0C01));
  EXPECT_FALSE(Construct());
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_NE(boxes.Texts()[1].find("The loaded executable is version 0.0.0.4; the patch was not applied."),
            std::string::npos);
}

TEST_F(QuorlanConstructRuntimeTest, ConfiguringThePathsFindsTheInstalledTitleUpdate) {
  const fs::path package = quorlan::TitleUpdatePackageFolder(paths.user_data_root) / "TU_2";
  Write(fs::relative(package / "default.xexp", folder.path()).string(), sample_data::PatchHeader(0x205, 0x5));
  std::unique_ptr<zix::ui::WindowedApp> app = quorlan::QuorlanApp::Create(context);
  static_cast<quorlan::QuorlanApp*>(app.get())->OnConfigurePaths(paths);
  EXPECT_EQ(paths.update_data_root, package);
}

}  // namespace
