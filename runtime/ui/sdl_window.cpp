#include "runtime/ui/sdl_window.h"

#include <cmath>
#include <string>

#include <SDL2/SDL.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/key_names.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "runtime/ui/x11_display_loss.h"

namespace zix::ui {

namespace {

void FillModifiers(KeyEvent& event, uint16_t mod) {
  event.ctrl = (mod & KMOD_CTRL) != 0;
  event.shift = (mod & KMOD_SHIFT) != 0;
  event.alt = (mod & KMOD_ALT) != 0;
  event.super = (mod & KMOD_GUI) != 0;
}

int MouseButtonIndex(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdl_button - 1;
  }
}

}  // namespace

std::unique_ptr<Window> Window::Create(WindowedAppContext& context, std::string_view title, uint32_t width,
                                       uint32_t height) {
  auto* sdl_context = dynamic_cast<SDLWindowedAppContext*>(&context);
  if (sdl_context == nullptr) {
    CoreLog().error("Cannot create a window: the application context is not SDL's");
    return nullptr;
  }
  return SDLWindow::Create(*sdl_context, title, width, height);
}

std::unique_ptr<SDLWindow> SDLWindow::Create(SDLWindowedAppContext& context, std::string_view title, uint32_t width,
                                             uint32_t height) {
  const std::string text(title);
  SDL_Window* window = SDL_CreateWindow(text.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        static_cast<int>(width), static_cast<int>(height),
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    CoreLog().error("Cannot create a window: {}", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SDLWindow> result(new SDLWindow(context, window));
  result->Window::SetTitle(title);
  return result;
}

SDLWindow::SDLWindow(SDLWindowedAppContext& context, SDL_Window* window)
    : context_(context), window_(window), window_id_(SDL_GetWindowID(window)) {
  event_handler_id_ = context_.AddEventHandler([this](const SDL_Event& event) { HandleEvent(event); });
  context_.AttachWindow(window_);
}

SDLWindow::~SDLWindow() {
  context_.RemoveEventHandler(event_handler_id_);
  if (frame_handler_id_ != 0) context_.RemoveFrameHandler(frame_handler_id_);
  if (presenter() != nullptr) presenter()->DetachWindow();
  context_.DetachWindow(window_);
  // A window on a lost connection is left: SDL would wait for the display to confirm forever.
  if (!x11::ConnectionLost()) SDL_DestroyWindow(window_);
}

bool SDLWindow::Open() {
  if (phase() == OpenPhase::kOpen) return true;
  set_phase(OpenPhase::kOpening);
  if (IsFullscreen()) ApplyFullscreen();
  SDL_ShowWindow(window_);
  UpdateSizeAndDpi();
  set_phase(OpenPhase::kOpen);
  UISetupEvent setup;
  setup.target = this;
  NotifyListeners([&setup](WindowListener& l) { l.OnOpened(setup); });
  NotifyListeners([&setup](WindowListener& l) { l.OnResize(setup); });
  UpdateFrameHandler();
  return true;
}

void SDLWindow::SetTitle(std::string_view title) {
  Window::SetTitle(title);
  SDL_SetWindowTitle(window_, this->title().c_str());
}

void SDLWindow::SetFullscreen(bool fullscreen) {
  Window::SetFullscreen(fullscreen);
  // Before opening the state is only remembered; Open applies it, so the window never shows small.
  if (phase() == OpenPhase::kOpening || phase() == OpenPhase::kOpen) ApplyFullscreen();
}

void SDLWindow::ApplyFullscreen() {
  const Uint32 mode = IsFullscreen() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  if (SDL_SetWindowFullscreen(window_, mode) != 0) {
    CoreLog().warn("Cannot switch full screen {}: {}", IsFullscreen() ? "on" : "off", SDL_GetError());
    set_fullscreen((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
  }
  if (phase() == OpenPhase::kOpen) UpdateSizeAndDpi();
}

void SDLWindow::SetPresenter(Presenter* presenter) {
  if (presenter == this->presenter()) return;
  x11::DrawingSection drawing;
  if (this->presenter() != nullptr) this->presenter()->DetachWindow();
  Window::SetPresenter(presenter);
  if (presenter != nullptr && !presenter->AttachWindow(*this)) {
    CoreLog().error("The presenter cannot paint on the window");
  }
  // A presenter's OpenGL renderer may have had SDL make the window anew.
  context_.AttachWindow(window_);
  UpdateFrameHandler();
}

bool SDLWindow::Paint() {
  // On a lost display nothing is painted any more: the GL library would work from sizes it could
  // not read.
  if (phase() != OpenPhase::kOpen || presenter() == nullptr || x11::Lost()) return false;
  x11::DrawingSection drawing;
  return presenter()->Paint();
}

void SDLWindow::UpdateFrameHandler() {
  const bool wanted = phase() == OpenPhase::kOpen && presenter() != nullptr;
  if (wanted && frame_handler_id_ == 0) {
    frame_handler_id_ = context_.AddFrameHandler([this] { Paint(); });
  } else if (!wanted && frame_handler_id_ != 0) {
    context_.RemoveFrameHandler(frame_handler_id_);
    frame_handler_id_ = 0;
  }
}

void SDLWindow::UpdateSizeAndDpi() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  set_physical_size(static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)));
  float ddpi = 0;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
    set_dpi(static_cast<uint32_t>(std::lround(ddpi)));
  } else {
    set_dpi(0);  // the platform reports none
  }
}

bool SDLWindow::IsOurs(uint32_t window_id) const {
  // Events pushed without a window (0) belong to the only window the program has.
  return window_id == window_id_ || window_id == 0;
}

void SDLWindow::Close() {
  UIEvent plain;
  plain.target = this;
  NotifyListeners([&plain](WindowListener& l) { l.OnCloseRequested(plain); });
  set_phase(OpenPhase::kClosed);
  UpdateFrameHandler();
  NotifyListeners([&plain](WindowListener& l) { l.OnClosing(plain); });
}

void SDLWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Quitting the program (Ctrl+C in the terminal, the desktop's quit) closes the window the
      // same way as its close button, so its listeners take the same path.
      if (IsOpen()) Close();
      break;
    case SDL_WINDOWEVENT:
      if (IsOurs(event.window.windowID)) HandleWindowEvent(event);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (!IsOurs(event.key.windowID)) break;
      KeyEvent e;
      e.target = this;
      e.scancode = event.key.keysym.scancode;
      e.key = KeyNameForScancode(event.key.keysym.scancode);
      e.repeat = event.key.repeat != 0;
      FillModifiers(e, event.key.keysym.mod);
      DispatchInput(e, event.type == SDL_KEYDOWN ? &WindowInputListener::OnKeyDown : &WindowInputListener::OnKeyUp);
      break;
    }
    case SDL_TEXTINPUT: {
      if (!IsOurs(event.text.windowID)) break;
      KeyEvent e;
      e.target = this;
      e.text = event.text.text;
      DispatchInput(e, &WindowInputListener::OnKeyChar);
      break;
    }
    case SDL_MOUSEMOTION: {
      if (!IsOurs(event.motion.windowID)) break;
      MouseEvent e;
      e.target = this;
      e.x = event.motion.x;
      e.y = event.motion.y;
      DispatchInput(e, &WindowInputListener::OnMouseMove);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!IsOurs(event.button.windowID)) break;
      MouseEvent e;
      e.target = this;
      e.x = event.button.x;
      e.y = event.button.y;
      e.button = MouseButtonIndex(event.button.button);
      DispatchInput(e, event.type == SDL_MOUSEBUTTONDOWN ? &WindowInputListener::OnMouseDown
                                                         : &WindowInputListener::OnMouseUp);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (!IsOurs(event.wheel.windowID)) break;
      MouseEvent e;
      e.target = this;
      SDL_GetMouseState(&e.x, &e.y);
      e.scroll_x = event.wheel.x;
      e.scroll_y = event.wheel.y;
      DispatchInput(e, &WindowInputListener::OnMouseWheel);
      break;
    }
    case SDL_DROPFILE: {
      if (!IsOurs(event.drop.windowID) || event.drop.file == nullptr) break;
      FileDropEvent e;
      e.target = this;
      e.path = event.drop.file;
      SDL_free(event.drop.file);
      NotifyListeners([&e](WindowListener& l) { l.OnFileDrop(e); });
      break;
    }
    default:
      break;
  }
}

void SDLWindow::HandleWindowEvent(const SDL_Event& event) {
  UISetupEvent setup;
  setup.target = this;
  UIEvent plain;
  plain.target = this;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      UpdateSizeAndDpi();
      NotifyListeners([&setup](WindowListener& l) { l.OnResize(setup); });
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      UpdateSizeAndDpi();
      NotifyListeners([&setup](WindowListener& l) { l.OnDpiChanged(setup); });
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      NotifyListeners([&setup](WindowListener& l) { l.OnGotFocus(setup); });
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      NotifyListeners([&setup](WindowListener& l) { l.OnLostFocus(setup); });
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      NotifyListeners([&plain](WindowListener& l) { l.OnMinimized(plain); });
      break;
    case SDL_WINDOWEVENT_RESTORED:
      NotifyListeners([&plain](WindowListener& l) { l.OnRestored(plain); });
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Close();
      break;
    default:
      break;
  }
}

}  // namespace zix::ui
