#include "src/quorlan_app.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

TEST_F(QuorlanConstructRuntimeTest, TheGameDatasOwnProblemIsNamedBeforeTheTitleUpdateIsAskedFor) {
  const fs::path game = folder.path() / "game";
  const std::string exe = fs::path(game / "default.xex").string();
  std::vector<uint8_t> info_past = sample_data::ExecutableHeader(0x5, 0x5A4B0C01);
  info_past[31] = 0x40;  // the execution information's offset, past the end of the file
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"no game folder", [&] { paths.game_data_root.clear(); }, "--game_data_root was not provided."},
      {"game folder missing", [] {}, "--game_data_root does not exist: " + game.string()},
      {"game folder empty", [&] { fs::create_directories(game); }, "Entrypoint XEX not found: " + exe},
      {"executable a folder", [&] { fs::create_directories(game / "default.xex"); }, "Entrypoint XEX not found: " + exe},
      {"executable a FIFO",
       [&] {
         fs::create_directories(game);
         ASSERT_EQ(mkfifo((game / "default.xex").c_str(), 0600), 0);
       },
       "Entrypoint XEX not found: " + exe},
      {"executable foreign", [&] { folder.Write("game/default.xex", "MZ not an executable at all"); },
       exe + " is not a console executable"},
      {"execution information past the end", [&] { Write("game/default.xex", info_past); },
       "The header of " + exe + " is damaged: its execution information (at offset 0x40) lies past the end of the file"},
      {"sound executable, no title update",
       [&] { Write("game/default.xex", sample_data::ExecutableHeader(0x5, 0x5A4B0C01)); },
       "Quorlan needs its title update (TU 2, version 0.0.2.5).\n\nNo title update was found.\n\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(game);
    paths.game_data_root = game;
    c.arrange();
    const size_t before = boxes.Texts().size();
    EXPECT_FALSE(Construct()) << c.name;
    ASSERT_EQ(boxes.Texts().size(), before + 1) << c.name << ": one message, the first problem";
    EXPECT_TRUE(boxes.Texts().back().starts_with(c.shown)) << c.name << ": " << boxes.Texts().back();
  }
}

TEST_F(QuorlanConstructRuntimeTest, ConfiguringThePathsFindsTheInstalledTitleUpdate) {
  const fs::path package = quorlan::TitleUpdatePackageFolder(paths.user_data_root) / "TU_2";
  Write(fs::relative(package / "default.xexp", folder.path()).string(), sample_data::PatchHeader(0x205, 0x5));
  std::unique_ptr<zix::ui::WindowedApp> app = quorlan::QuorlanApp::Create(context);
  static_cast<quorlan::QuorlanApp*>(app.get())->OnConfigurePaths(paths);
  EXPECT_EQ(paths.update_data_root, package);
}

}  // namespace
