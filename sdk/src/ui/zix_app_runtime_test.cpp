#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/kernel/crt_heap.h"
#include "runtime/system/kernel_state.h"
#include "runtime/system/xex_module.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "sdk/src/ui/zix_app.h"
#include "testing/console_memory_fixture.h"
#include "testing/headless_app.h"
#include "testing/log_capture.h"
#include "testing/message_box_capture.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"
#include "tools/sample_game_data.h"
#include "tools/xex_images.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ConstructRuntimeTest : public testing_support::ConsoleMemoryTest {
 protected:
  const testing_support::ScopedFlags flags_;
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    ASSERT_TRUE(context.Initialize());
  }
  zix::PathConfig Paths() const {
    zix::PathConfig paths;
    paths.game_data_root = folder.path() / "game";
    paths.user_data_root = folder.path() / "user";
    paths.update_data_root = folder.path() / "update";
    paths.cache_root = folder.path() / "cache";
    paths.metadata_root = folder.path() / "metadata";
    return paths;
  }
  // The error lines of "core", in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& entry : log.Entries()) {
      if (entry.level == spdlog::level::err && entry.logger == "core") errors.push_back(entry.message);
    }
    return errors;
  }

  testing_support::TempFolder folder;
  zix::ui::SDLWindowedAppContext context;
  testing_support::LogCapture log;
  testing_support::MessageBoxCapture boxes;
};

TEST_F(ConstructRuntimeTest, EachFailureIsLoggedAndShownOnlyWhereTheUserCanActOnIt) {
  const std::string game = (folder.path() / "game").string();
  const std::string exe = Text(sample_data::ExecutableHeader(0x5, 0x5A4B0C01));
  struct Case {
    const char* name;
    std::function<void(zix::PathConfig&, zix::PPCImageInfo&)> arrange;
    std::string error;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"no game folder", [](zix::PathConfig& p, zix::PPCImageInfo&) { p.game_data_root.clear(); },
       "--game_data_root was not provided.", true},
      {"game folder missing", [](zix::PathConfig&, zix::PPCImageInfo&) {},
       "--game_data_root does not exist: " + game, true},
      {"game folder a file",
       [&](zix::PathConfig&, zix::PPCImageInfo&) { folder.Write("game", "not a folder"); },
       "--game_data_root does not exist: " + game, true},
      {"runtime set-up fails",
       [&](zix::PathConfig&, zix::PPCImageInfo& info) {
         fs::remove(folder.path() / "game");
         fs::create_directories(folder.path() / "game");
         info.func_mappings = nullptr;
       },
       "Runtime setup failed: C000000D", false},
      {"executable missing", [](zix::PathConfig&, zix::PPCImageInfo&) {},
       "Entrypoint XEX not found: " + (folder.path() / "game" / "default.xex").string(), true},
      {"executable foreign", [&](zix::PathConfig&, zix::PPCImageInfo&) { folder.Write("game/default.xex", "MZ"); },
       "Failed to load XEX (game:\\default.xex): C000007B", true},
      {"heap cannot be made",
       [&](zix::PathConfig&, zix::PPCImageInfo& info) {
         folder.Write("game/default.xex", exe);
         info.init_crt_heap = true;
         ASSERT_TRUE(zix::cvar::SetFlagByName("zixcrt_heap_size_mb", "0"));
       },
       "Failed to initialize zixcrt heap", false},
  };
  for (const Case& c : cases) {
    zix::PathConfig paths = Paths();
    zix::PPCImageInfo info = testing_support::HeadlessApp::DefaultImageInfo();
    c.arrange(paths, info);
    testing_support::HeadlessApp app(context, info);
    const size_t boxes_before = boxes.Texts().size();
    const size_t errors_before = Errors().size();
    EXPECT_FALSE(app.ConstructRuntime(paths)) << c.name;
    const auto errors = Errors();
    ASSERT_GT(errors.size(), errors_before) << c.name;  // the runtime may have said why first
    EXPECT_EQ(errors.back(), c.error) << c.name;
    const auto shown = boxes.Texts();
    if (c.shown) {
      ASSERT_EQ(shown.size(), boxes_before + 1) << c.name;
      EXPECT_EQ(shown.back(), c.error) << c.name;
      EXPECT_EQ(boxes.Messages().back().type, zix::ui::MessageBoxType::kError);
    } else {
      EXPECT_EQ(shown.size(), boxes_before) << c.name;
    }
    const auto hooks = app.hooks();
    EXPECT_EQ(std::find(hooks.begin(), hooks.end(), "OnPostSetup"), hooks.end()) << c.name;
    app.OnDestroy();
  }
}

TEST_F(ConstructRuntimeTest, ASuccessfulConstructionLoadsTheExecutableAndCallsTheHooksInOrder) {
  std::string error;
  ASSERT_TRUE(sample_data::WriteSampleGameData(folder.path() / "game", &error)) << error;
  zix::PPCImageInfo info = testing_support::HeadlessApp::DefaultImageInfo();
  zix::system::KernelState* hooked = nullptr;
  info.post_setup_hook = [&](zix::system::KernelState* kernel) { hooked = kernel; };
  info.init_crt_heap = true;
  ASSERT_TRUE(zix::cvar::SetFlagByName("zixcrt_heap_size_mb", "2"));
  testing_support::HeadlessApp app(context, info);

  ASSERT_TRUE(app.ConstructRuntime(Paths()));
  ASSERT_NE(app.runtime_, nullptr);
  EXPECT_EQ(app.runtime_->game_data_root(), folder.path() / "game");
  EXPECT_EQ(app.runtime_->update_data_root(), folder.path() / "update");
  EXPECT_EQ(app.runtime_->cache_root(), folder.path() / "cache");
  EXPECT_EQ(app.runtime_->metadata_root(), folder.path() / "metadata");
  EXPECT_EQ(app.runtime_->app_context(), &context);
  EXPECT_EQ(app.runtime_->window(), nullptr);
  EXPECT_EQ(hooked, app.runtime_->kernel_state());
  zix::system::XexModule* module = app.runtime_->kernel_state()->GetExecutableModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->version(), 0x205u);  // the sample's patch lies beside it
  EXPECT_EQ(zix::kernel::crt::HeapSize(), 2u * 1024 * 1024);
  EXPECT_EQ(app.hooks(), (std::vector<std::string>{"OnLoadXexImage(game:\\default.xex)", "OnPostLoadXexImage",
                                                   "OnPostSetup"}));
  EXPECT_TRUE(boxes.Texts().empty());
  app.OnDestroy();
}

TEST_F(ConstructRuntimeTest, TheExecutablesNameMapsIntoTheGameFolderWhileTheRuntimeGetsItUnchanged) {
  const std::string exe = Text(sample_data::ExecutableHeader(0x5, 0x5A4B0C01));
  struct Case {
    std::string name;
    fs::path host_file;  // relative to the game folder
  };
  const Case cases[] = {
      {"d:\\dir\\f.xex", "dir/f.xex"},
      {"game:\\sub\\g.xex", "sub/g.xex"},
      {"plain\\h.xex", "plain/h.xex"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder.path() / "game");
    fs::create_directories(folder.path() / "game");
    {
      testing_support::HeadlessApp missing(context);
      missing.xex_name = c.name;
      EXPECT_FALSE(missing.ConstructRuntime(Paths()));
      EXPECT_EQ(boxes.Texts().back(), "Entrypoint XEX not found: " + (folder.path() / "game" / c.host_file).string());
      missing.OnDestroy();
    }
    if (c.name.rfind("plain", 0) == 0) continue;  // the console name of no device cannot be loaded
    folder.Write(fs::path("game") / c.host_file, exe);
    testing_support::HeadlessApp app(context);
    app.xex_name = c.name;
    ASSERT_TRUE(app.ConstructRuntime(Paths())) << c.name;
    EXPECT_EQ(app.runtime_->kernel_state()->GetExecutableModule()->name(), c.name);
    app.OnDestroy();
  }
}

}  // namespace
