#include "runtime/ui/sdl_window.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include <string>
#include <vector>

#include "runtime/ui/key_binds.h"
#include "runtime/ui/key_names.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "testing/process_state.h"

namespace {

using zix::ui::Window;

struct Recorder : zix::ui::WindowListener, zix::ui::WindowInputListener {
  Recorder(std::vector<std::string>& log, std::string name, bool handles = false)
      : log(log), name(std::move(name)), handles(handles) {}
  void OnOpened(zix::ui::UISetupEvent&) override { log.push_back(name + " opened"); }
  void OnResize(zix::ui::UISetupEvent&) override { log.push_back(name + " resize"); }
  void OnCloseRequested(zix::ui::UIEvent&) override { log.push_back(name + " close requested"); }
  void OnClosing(zix::ui::UIEvent& e) override {
    log.push_back(name + " closing, phase " + std::to_string(static_cast<int>(e.target->phase())));
  }
  void OnKeyDown(zix::ui::KeyEvent& e) override {
    log.push_back(name + " down " + e.key + (e.repeat ? " (repeat)" : ""));
    e.handled = handles;
  }
  void OnKeyChar(zix::ui::KeyEvent& e) override { log.push_back(name + " char " + e.text); }
  std::vector<std::string>& log;
  std::string name;
  bool handles;
};

class SDLWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context.Initialize());
    window = Window::Create(context, "title", 640, 480);
    ASSERT_NE(window, nullptr);
  }
  SDL_Event Event(uint32_t type) {
    SDL_Event event{};
    event.type = type;
    event.window.windowID = SDL_GetWindowID(static_cast<zix::ui::SDLWindow&>(*window).sdl_window());
    return event;
  }

  zix::ui::SDLWindowedAppContext context;
  std::unique_ptr<Window> window;
  std::vector<std::string> log;
};

TEST_F(SDLWindowTest, OpensThroughItsPhasesAndTellsListenersInOrder) {
  Recorder first(log, "first");
  Recorder second(log, "second");
  window->AddListener(&first);
  window->AddListener(&second);
  EXPECT_EQ(window->phase(), Window::OpenPhase::kNotOpened);
  EXPECT_EQ(window->title(), "title");
  window->SetFullscreen(true);
  EXPECT_EQ(SDL_GetWindowFlags(static_cast<zix::ui::SDLWindow&>(*window).sdl_window()) & SDL_WINDOW_FULLSCREEN, 0u);
  ASSERT_TRUE(window->Open());
  EXPECT_EQ(window->phase(), Window::OpenPhase::kOpen);
  EXPECT_TRUE(window->IsFullscreen());
  EXPECT_NE(SDL_GetWindowFlags(static_cast<zix::ui::SDLWindow&>(*window).sdl_window()) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_GT(window->physical_width(), 0u);
  EXPECT_EQ(window->reference_dpi(), 96u);

  SDL_Event close = Event(SDL_WINDOWEVENT);
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  context.DispatchEvent(close);
  EXPECT_EQ(window->phase(), Window::OpenPhase::kClosed);
  EXPECT_EQ(log, (std::vector<std::string>{"first opened", "second opened", "first resize", "second resize",
                                           "first close requested", "second close requested", "first closing, phase 4",
                                           "second closing, phase 4"}));
}

TEST_F(SDLWindowTest, QuittingClosesAnOpenWindowLikeItsCloseButtonAndEndsTheLoop) {
  Recorder app(log, "app");
  window->AddListener(&app);
  ASSERT_TRUE(window->Open());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);

  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_EQ(window->phase(), Window::OpenPhase::kClosed);
  std::vector<std::string> closing;
  for (const std::string& line : log) {
    if (line.find("clos") != std::string::npos) closing.push_back(line);
  }
  EXPECT_EQ(closing, (std::vector<std::string>{"app close requested", "app closing, phase 4"}));
}

TEST_F(SDLWindowTest, KeysGoToInputListenersByOrderUntilOneHandlesThem) {
  Recorder late(log, "order 64");
  Recorder early(log, "order 0");
  Recorder middle(log, "order 10", /*handles=*/true);
  window->AddInputListener(&late, 64);
  window->AddInputListener(&early, 0);
  ASSERT_TRUE(window->Open());

  SDL_Event key = Event(SDL_KEYDOWN);
  key.key.windowID = key.window.windowID;
  key.key.keysym.scancode = SDL_SCANCODE_GRAVE;
  context.DispatchEvent(key);
  window->AddInputListener(&middle, 10);
  key.key.keysym.scancode = SDL_SCANCODE_F4;
  key.key.repeat = 1;
  context.DispatchEvent(key);

  SDL_Event text = Event(SDL_TEXTINPUT);
  text.text.windowID = key.window.windowID;
  std::strcpy(text.text.text, "é");
  context.DispatchEvent(text);

  SDL_Event other_window = key;
  other_window.key.windowID = key.key.windowID + 100;
  context.DispatchEvent(other_window);
  EXPECT_EQ(log, (std::vector<std::string>{"order 0 down Backtick", "order 64 down Backtick",
                                           "order 0 down F4 (repeat)", "order 10 down F4 (repeat)", "order 0 char é",
                                           "order 10 char é", "order 64 char é"}));
}

TEST(KeyNamesTest, BindNamesAreThoseOfTheKeysPosition) {
  const std::pair<SDL_Scancode, std::string> cases[] = {
      {SDL_SCANCODE_F3, "F3"}, {SDL_SCANCODE_F4, "F4"}, {SDL_SCANCODE_F7, "F7"}, {SDL_SCANCODE_F12, "F12"},
      {SDL_SCANCODE_GRAVE, "Backtick"}, {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_9, "9"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(zix::ui::KeyNameForScancode(code), name);
}

TEST_F(SDLWindowTest, AHeldKeyRunsItsBindOnce) {
  const testing_support::ScopedKeyBinds binds_back;
  int runs = 0;
  zix::ui::RegisterBind("test_bind", "F3", "test", [&] { ++runs; });
  struct Binds : zix::ui::WindowInputListener {
    void OnKeyDown(zix::ui::KeyEvent& e) override { zix::ui::ProcessKeyEvent(e); }
  } binds;
  window->AddInputListener(&binds, 0);
  ASSERT_TRUE(window->Open());
  SDL_Event key = Event(SDL_KEYDOWN);
  key.key.windowID = key.window.windowID;
  key.key.keysym.scancode = SDL_SCANCODE_F3;
  context.DispatchEvent(key);
  key.key.repeat = 1;
  for (int i = 0; i < 5; ++i) context.DispatchEvent(key);
  EXPECT_EQ(runs, 1);
}

}  // namespace
