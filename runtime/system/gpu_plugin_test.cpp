#include "runtime/system/gpu_plugin.h"

#include <gtest/gtest.h>

#include "runtime/ui/drawers.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/sdl_immediate_drawer.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "testing/log_capture.h"

namespace {

TEST(GpuPluginTest, OnlyBuiltInNamesLoad) {
  testing_support::LogCapture log;
  EXPECT_EQ(zix::system::ListGpuPlugins(), std::vector<std::string>{"null"});
  for (const char* name : {"gpu", "nul", "NULL", "/usr/lib/libGL.so", "./null", ""}) {
    EXPECT_EQ(zix::system::LoadGpuPlugin(name, "any"), nullptr) << name;
  }
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", "No built-in GPU plugin is named 'gpu' (available: null)"));
  EXPECT_EQ(zix::system::LoadGpuPlugin("null", "vulkan"), nullptr);
  EXPECT_NE(zix::system::LoadGpuPlugin("null", "null"), nullptr);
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
  const uint8_t white[4] = {255, 255, 255, 255};
  EXPECT_NE(drawer->CreateTexture(1, 1, white), nullptr);
  window->SetPresenter(nullptr);
  EXPECT_FALSE(system->presenter()->Paint());

  system->InitializeShaderStorage("/cache", 0x5A4B0C01, true);
  EXPECT_TRUE(log.Has(spdlog::level::info, "core", "Null GPU plug-in: no shader storage for title 5A4B0C01 in /cache (blocking)"));
}

}  // namespace
