#include "runtime/system/gpu_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/ui/drawers.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/sdl_immediate_drawer.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "runtime/system/gl_graphics_backend.h"
#include "runtime/system/gpu_graphics_system.h"
#include "runtime/ui/sdl_presenter.h"
#include "testing/gl_library_pin.h"
#include "testing/log_capture.h"
#include "testing/message_box_capture.h"

namespace {

TEST(GpuPluginTest, OnlyBuiltInNamesLoad) {
  testing_support::LogCapture log;
  EXPECT_EQ(zix::system::ListGpuPlugins(), (std::vector<std::string>{"gpu", "null"}));
  for (const char* name : {"gp", "nul", "NULL", "GPU", "/usr/lib/libGL.so", "./null", ""}) {
    EXPECT_EQ(zix::system::LoadGpuPlugin(name, "any"), nullptr) << name;
  }
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", "No built-in GPU plugin is named 'gp' (available: gpu, null)"));
  EXPECT_EQ(zix::system::LoadGpuPlugin("null", "vulkan"), nullptr);
  EXPECT_NE(zix::system::LoadGpuPlugin("null", "null"), nullptr);
  EXPECT_NE(zix::system::LoadGpuPlugin("gpu", "any"), nullptr);
}

TEST(GpuPluginTest, TheNullPluginPresentsThroughSDLAndOffersItsImmediateDrawer) {
  testing_support::LogCapture log;
  zix::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto system = zix::system::LoadGpuPlugin("null", "any");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->presenter(), nullptr);
  EXPECT_EQ(system->provider(), nullptr);
  EXPECT_EQ(system->SetupPresentation(context), 0u);
  ASSERT_NE(system->presenter(), nullptr);
  ASSERT_NE(system->provider(), nullptr);
  auto drawer = system->provider()->CreateImmediateDrawer();
  EXPECT_NE(dynamic_cast<zix::ui::SDLImmediateDrawer*>(drawer.get()), nullptr);

  // Nothing to paint on until a window takes the presenter.
  EXPECT_FALSE(system->presenter()->Paint());
  auto window = zix::ui::Window::Create(context, "t", 320, 200);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Open());
  window->SetPresenter(system->presenter());
  drawer->SetPresenter(system->presenter());
  EXPECT_TRUE(system->presenter()->Paint());
  testing_support::PinLoadedLibraries();  // with a display, SDL's renderer may draw through OpenGL
  const uint8_t white[4] = {255, 255, 255, 255};
  EXPECT_NE(drawer->CreateTexture(1, 1, white), nullptr);
  window->SetPresenter(nullptr);
  EXPECT_FALSE(system->presenter()->Paint());

  system->InitializeShaderStorage("/cache", 0x5A4B0C01, true);
  EXPECT_TRUE(log.Has(spdlog::level::info, "core", "Null GPU plug-in: no shader storage for title 5A4B0C01 in /cache (blocking)"));
}

// Under SDL's dummy video driver there is no OpenGL: the set-up fails and says what to do.
TEST(GpuPluginTest, WithoutOpenGLTheSetUpFailsNamingTheNullPlugin) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::string(driver) != "dummy") GTEST_SKIP() << "a display is there";
  testing_support::LogCapture log;
  testing_support::MessageBoxCapture boxes;
  zix::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto previous = zix::system::ActiveGraphicsBackend();
  auto system = zix::system::LoadGpuPlugin("gpu", "any");
  ASSERT_NE(system, nullptr);
  EXPECT_GE(system->SetupPresentation(context), 0x40000000u);
  EXPECT_EQ(system->presenter(), nullptr);
  ASSERT_EQ(boxes.Messages().size(), 1u);
  EXPECT_NE(boxes.Messages()[0].text.find("OpenGL 3.3"), std::string::npos);
  EXPECT_NE(boxes.Messages()[0].text.find("--gpu_plugin=null"), std::string::npos);
  EXPECT_EQ(zix::system::ActiveGraphicsBackend(), previous) << "no backend installed";
}

// With a display (ctest runs this under Xvfb) the set-up succeeds and devices made from then on
// draw through the OpenGL backend; ending the plug-in puts the earlier backend back.
TEST(GpuPluginWithDisplayTest, TheSetUpInstallsTheOpenGLBackend) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && std::string(driver) == "dummy") GTEST_SKIP() << "no display";
  zix::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto previous = zix::system::ActiveGraphicsBackend();
  {
    zix::system::GpuGraphicsSystem system;
    ASSERT_EQ(system.SetupPresentation(context), 0u);
    std::string error;
    ASSERT_TRUE(system.backend()->MakeContext(&error)) << error;
    testing_support::PinLoadedLibraries();
    ASSERT_NE(system.backend(), nullptr);
    EXPECT_EQ(zix::system::ActiveGraphicsBackend(), system.backend());
    EXPECT_NE(system.presenter(), nullptr);
    EXPECT_EQ(system.backend()->LatestFrame(), nullptr);
  }
  EXPECT_EQ(zix::system::ActiveGraphicsBackend(), previous);
}

// The presenter draws the last frame the backend handed over, scaled into the window, under the
// overlays; the UI thread only takes the finished frame.
TEST(GpuPluginTest, ThePresenterShowsTheLastFrameScaled) {
  zix::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto frame = std::make_shared<zix::system::GpuFrame>();
  frame->width = 4;
  frame->height = 2;
  frame->number = 1;
  for (uint32_t i = 0; i < 8; ++i) {
    const bool left = i % 4 < 2;
    frame->rgba.insert(frame->rgba.end(), {uint8_t(left ? 200 : 0), 0, uint8_t(left ? 0 : 200), 255});
  }
  std::shared_ptr<const zix::system::GpuFrame> current;
  zix::ui::SDLPresenter presenter([&] { return current; });
  auto window = zix::ui::Window::Create(context, "t", 320, 200);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Open());
  window->SetPresenter(&presenter);
  zix::ui::CapturedFrame shot;
  ASSERT_TRUE(presenter.PaintAndCapture(shot));
  testing_support::PinLoadedLibraries();  // SDL's renderer may draw through OpenGL
  ASSERT_EQ(shot.width, 320u);
  auto at = [&](uint32_t x, uint32_t y) { return &shot.rgba[(y * shot.width + x) * 4]; };
  EXPECT_EQ(at(80, 100)[0], 0) << "no frame yet: the clear";
  current = frame;
  ASSERT_TRUE(presenter.PaintAndCapture(shot));
  // 4 x 2 into 320 x 200 keeps its shape: 320 x 160, 20 pixels above and below.
  EXPECT_EQ(at(80, 100)[0], 200);
  EXPECT_EQ(at(240, 100)[2], 200);
  EXPECT_EQ(at(80, 5)[0], 0);
  window->SetPresenter(nullptr);
}

}  // namespace
