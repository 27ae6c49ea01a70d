#include "runtime/runtime.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "runtime/cpu/entry_point.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/command_line.h"
#include "runtime/kernel/kernel_init.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/system/audio_system.h"
#include "runtime/system/graphics_system.h"
#include "runtime/system/input_system.h"
#include "runtime/system/kernel_state.h"
#include "runtime/system/xex_module.h"
#include "runtime/system/xthread.h"
#include "testing/kernel_fixture.h"
#include "testing/log_capture.h"
#include "testing/own_process.h"
#include "testing/temp_folder.h"
#include "tools/xex_images.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

constexpr uint32_t kTitleId = 0x5A4B0C01;

// The console main thread of these tests: records that it ran and what command line it got.
std::atomic<int> g_entry_runs{0};
u32 TestEntryPoint() {
  ++g_entry_runs;
  return 0x1234;
}
GUEST_ENTRY_POINT(TestEntryPoint);

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct FakeGraphics : zix::system::GraphicsSystem {
  uint32_t SetupPresentation(zix::ui::WindowedAppContext&) override { return 0; }
  zix::ui::Presenter* presenter() override { return nullptr; }
  zix::system::GraphicsProvider* provider() override { return nullptr; }
  void InitializeShaderStorage(const fs::path&, uint32_t, bool) override {}
};
struct FakeInput : zix::system::IInputSystem {
  explicit FakeInput(bool flag) : flag(flag) {}
  void AttachWindow(zix::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  bool flag;
};

class RuntimeTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    image_info.code_base = 0x82080000;
    image_info.code_size = 0x3A8A2C;
    image_info.image_base = 0x82000000;
    image_info.image_size = 0x540000;
    image_info.func_mappings = guest::FunctionRegistry::Global().table();
  }

  fs::path game() const { return folder.path() / "game"; }
  fs::path update() const { return folder.path() / "update"; }

  std::unique_ptr<zix::Runtime> SetUpRuntime() {
    auto runtime = std::make_unique<zix::Runtime>(game(), folder.path() / "user", update(), folder.path() / "cache",
                                                  fs::path());
    EXPECT_EQ(runtime->Setup(image_info, zix::RuntimeConfig{}), 0u);
    return runtime;
  }

  TempFolder folder;
  zix::PPCImageInfo image_info;
};

TEST_F(RuntimeTest, SetupBuildsTheKernelStateAndTheSystemsFromTheConfiguration) {
  testing_support::LogCapture log;
  zix::Runtime runtime(game(), folder.path() / "user", update(), folder.path() / "cache", fs::path());
  EXPECT_EQ(runtime.kernel_state(), nullptr);

  zix::RuntimeConfig config;
  auto graphics = std::make_unique<FakeGraphics>();
  zix::system::GraphicsSystem* graphics_ptr = graphics.get();
  config.graphics_system = std::move(graphics);
  config.audio_factory = [](zix::runtime::FunctionDispatcher*) { return std::unique_ptr<zix::system::IAudioSystem>(); };
  config.input_factory = [](bool flag) { return std::make_unique<FakeInput>(flag); };
  config.reserved_flag = true;
  zix::Runtime* initialized_runtime = nullptr;
  zix::system::KernelState* initialized_kernel = nullptr;
  config.kernel_initializer = [&](zix::Runtime* r, zix::system::KernelState* k) {
    initialized_runtime = r;
    initialized_kernel = k;
    zix::kernel::InitializeKernel(r, k);
  };

  ASSERT_EQ(runtime.Setup(image_info, std::move(config)), 0u);
  ASSERT_NE(runtime.kernel_state(), nullptr);
  EXPECT_EQ(initialized_runtime, &runtime);
  EXPECT_EQ(initialized_kernel, runtime.kernel_state());
  EXPECT_EQ(zix::kernel::CurrentKernelState(), runtime.kernel_state());
  EXPECT_NE(runtime.kernel_state()->achievement_manager(), nullptr);
  EXPECT_EQ(runtime.graphics_system(), graphics_ptr);
  EXPECT_EQ(runtime.audio_system(), nullptr);  // audio that cannot start is only a note in the log
  EXPECT_EQ(zix::system::ActiveAudioSystem(), nullptr);
  EXPECT_TRUE(log.Has(spdlog::level::info, "core", "Audio: no output device, audio is rendered silently"));
  ASSERT_NE(runtime.input_system(), nullptr);
  EXPECT_TRUE(static_cast<FakeInput*>(runtime.input_system())->flag);  // the configuration's final flag
  EXPECT_EQ(zix::system::ActiveInputSystem(), runtime.input_system()) << "console code reaches the runtime's";
  EXPECT_EQ(runtime.memory(), guest::Base());

  EXPECT_EQ(runtime.Setup(image_info, zix::RuntimeConfig{}), zix::kernel::kStatusUnsuccessful);  // once only
}

TEST_F(RuntimeTest, SetupWithoutAFunctionTableFails) {
  image_info.func_mappings = nullptr;
  zix::Runtime runtime(game(), {}, {}, {}, {});
  EXPECT_GE(runtime.Setup(image_info, zix::RuntimeConfig{}), 0x40000000u);
  EXPECT_EQ(runtime.kernel_state(), nullptr);
}

TEST_F(RuntimeTest, TheKernelForgetsTheStateOfARuntimeThatIsGone) {
  {
    zix::RuntimeConfig config;
    config.kernel_initializer = zix::kernel::InitializeKernel;
    zix::Runtime runtime(game(), {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(image_info, std::move(config)), 0u);
    EXPECT_NE(zix::kernel::CurrentKernelState(), nullptr);
  }
  EXPECT_EQ(zix::kernel::CurrentKernelState(), nullptr);
}

TEST_F(RuntimeTest, LoadingReadsTheHeaderThroughTheGameDevice) {
  folder.Write("game/default.xex", Text(sample_data::ExecutableHeader(0x5, kTitleId)));
  folder.Write("game/Dir/F.xex", Text(sample_data::ExecutableHeader(0x7, 0x11223344)));
  auto runtime = SetUpRuntime();

  ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), 0u);
  zix::system::XexModule* module = runtime->kernel_state()->GetExecutableModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->name(), "game:\\default.xex");
  EXPECT_EQ(module->version(), 0x5u);
  EXPECT_EQ(runtime->kernel_state()->title_id(), kTitleId);
  std::span<const u8> info;
  ASSERT_EQ(module->GetOptHeader(zix::system::kXexHeaderExecutionInfo, &info), 0u);
  EXPECT_GE(info.size(), 24u);
  EXPECT_EQ(module->GetOptHeader(0x00010100, &info), zix::kernel::kStatusNotFound);

  // d:\ names the same folder, with names matched case-insensitively.
  ASSERT_EQ(runtime->LoadXexImage("d:\\dir\\f.xex"), 0u);
  EXPECT_EQ(runtime->kernel_state()->title_id(), 0x11223344u);
}

TEST_F(RuntimeTest, LoadingRefusesMissingAndForeignFiles) {
  testing_support::LogCapture log;
  const std::string good = Text(sample_data::ExecutableHeader(0x5, kTitleId));
  folder.Write("game/short.xex", good.substr(0, 23));
  folder.Write("game/foreign.xex", "XEX1" + good.substr(4));
  // Two directory entries announced, one present.
  folder.Write("game/truncated.xex", good.substr(0, 20) + std::string("\0\0\0\2", 4) + good.substr(24, 8));
  fs::create_directories(game() / "folder.xex");
  // The execution information's entry points past the end of the file: a damaged header, not a
  // title 00000000 at version 0.0.0.0.
  std::string info_past = good;
  info_past[31] = static_cast<char>(0x40);
  folder.Write("game/info_past.xex", info_past);
  ASSERT_EQ(mkfifo((game() / "pipe.xex").c_str(), 0600), 0);
  auto runtime = SetUpRuntime();

  EXPECT_EQ(runtime->LoadXexImage("game:\\default.xex"), 0xC0000034u);
  EXPECT_EQ(runtime->LoadXexImage("game:\\short.xex"), 0xC000007Bu);
  EXPECT_EQ(runtime->LoadXexImage("game:\\foreign.xex"), 0xC000007Bu);
  EXPECT_EQ(runtime->LoadXexImage("game:\\truncated.xex"), 0xC000007Bu);
  EXPECT_EQ(runtime->LoadXexImage("game:\\folder.xex"), 0xC000007Bu);
  EXPECT_EQ(runtime->LoadXexImage("game:\\info_past.xex"), 0xC000007Bu);
  EXPECT_EQ(runtime->LoadXexImage("game:\\pipe.xex"), 0xC000007Bu);  // refused, not waited on
  EXPECT_GE(runtime->LoadXexImage("game:\\..\\escape.xex"), 0x40000000u);
  EXPECT_EQ(runtime->kernel_state()->GetExecutableModule(), nullptr);
  EXPECT_TRUE(log.Has(spdlog::level::err, "core",
                      "The header directory of " + (game() / "truncated.xex").string() + " runs past its end (2 entries)"));
  EXPECT_TRUE(log.Has(spdlog::level::err, "core",
                      "The header of " + (game() / "info_past.xex").string() +
                          " is damaged: its execution information (at offset 0x40) lies past the end of the file"));

  zix::Runtime not_set_up(game(), {}, {}, {}, {});
  EXPECT_GE(not_set_up.LoadXexImage("game:\\default.xex"), 0x40000000u);
}

TEST_F(RuntimeTest, TheTitleUpdateBecomesTheLoadedVersionWhenItsSourceIsTheExecutable) {
  const std::string exe = Text(sample_data::ExecutableHeader(0x5, kTitleId));
  const std::string tu2 = Text(sample_data::PatchHeader(0x205, 0x5));
  const std::string for_other = Text(sample_data::PatchHeader(0x205, 0x4));
  const std::string tu3 = Text(sample_data::PatchHeader(0x305, 0x5));
  struct Case {
    const char* name;
    const char* beside;  // null: no file
    const char* in_update;
    uint32_t loaded;
  };
  const Case cases[] = {
      {"no patch", nullptr, nullptr, 0x5},
      {"beside", "tu2", nullptr, 0x205},
      {"in the update folder", nullptr, "tu2", 0x205},
      {"beside wins", "tu3", "tu2", 0x305},
      {"beside for another source, update folder used", "other", "tu2", 0x205},
      {"beside not a patch, update folder used", "junk", "tu2", 0x205},
      {"only for another source", "other", "other", 0x5},
  };
  for (const Case& c : cases) {
    fs::remove_all(game());
    fs::remove_all(update());
    folder.Write("game/default.xex", exe);
    fs::create_directories(update());
    auto contents = [&](const char* which) -> std::string {
      const std::string w = which;
      return w == "tu2" ? tu2 : w == "tu3" ? tu3 : w == "other" ? for_other : "junk";
    };
    if (c.beside) folder.Write("game/default.xexp", contents(c.beside));
    if (c.in_update) folder.Write("update/default.xexp", contents(c.in_update));
    auto runtime = SetUpRuntime();
    ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), 0u) << c.name;
    zix::system::XexModule* module = runtime->kernel_state()->GetExecutableModule();
    EXPECT_EQ(module->version(), c.loaded) << c.name;
    EXPECT_EQ(module->title_id(), kTitleId) << c.name;
  }
}

// A title is launched once per process: each of these tests has a process of its own.
using RuntimeLaunchInOwnProcessTest = RuntimeTest;

TEST_F(RuntimeLaunchInOwnProcessTest, TheConsoleMainThreadStartsSuspendedInTheEntryPointOncePerProcess) {
  testing_support::RunInOwnProcess([&] {
    testing_support::LogCapture log;
    folder.Write("game/default.xex", Text(sample_data::ExecutableHeader(0x5, kTitleId)));
    auto runtime = SetUpRuntime();
    EXPECT_EQ(runtime->PrepareModuleLaunch(), nullptr);  // nothing loaded yet
    EXPECT_TRUE(log.Has(spdlog::level::err, "core", "Cannot launch the module: no executable is loaded"));
    ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), 0u);

    zix::system::XThread* thread = runtime->PrepareModuleLaunch();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(guest::Load8(zix::kernel::LoadedCommandLineAddress()), 'g');  // the module's name
    // Suspended: a short wait times out and the entry point has not run.
    const s64 ten_ms = -100000;
    EXPECT_EQ(thread->Wait(0, 0, 0, &ten_ms), zix::kernel::kStatusTimeout);
    EXPECT_EQ(g_entry_runs.load(), 0);

    u32 previous = 99;
    EXPECT_EQ(thread->Resume(&previous), 0u);
    EXPECT_EQ(previous, 1u);
    EXPECT_EQ(thread->Wait(0, 0, 0, nullptr), 0u);
    EXPECT_EQ(g_entry_runs.load(), 1);
    EXPECT_EQ(thread->thread().exit_code(), 0x1234u);
    thread->Release();

    EXPECT_EQ(runtime->PrepareModuleLaunch(), nullptr);
    EXPECT_TRUE(log.Has(spdlog::level::err, "core",
                        "The module was launched already; a title is launched once per process"));
  });
}

TEST_F(RuntimeLaunchInOwnProcessTest, TerminatingTheTitleEndsItsThreads) {
  testing_support::RunInOwnProcess([&] {
    folder.Write("game/default.xex", Text(sample_data::ExecutableHeader(0x5, kTitleId)));
    auto runtime = SetUpRuntime();
    ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), 0u);
    zix::system::XThread* thread = runtime->PrepareModuleLaunch();
    ASSERT_NE(thread, nullptr);
    thread->Retain();  // a second holder
    runtime->kernel_state()->TerminateTitle();  // never resumed: it ends without running
    EXPECT_EQ(thread->Wait(0, 0, 0, nullptr), 0u);
    EXPECT_EQ(thread->thread().exit_code(), zix::kernel::kShutdownExitCode);
    EXPECT_EQ(g_entry_runs.load(), 0);
    thread->Release();
    thread->Release();
  });
}

}  // namespace
