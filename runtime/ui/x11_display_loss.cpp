#include "runtime/ui/x11_display_loss.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace zix::ui::x11 {

namespace {

std::mutex mutex;
std::function<void(std::string_view)> reporter;  // under mutex
std::function<void()> stranded_handler;          // under mutex
std::map<SDL_Window*, Window> watched;           // under mutex; the X window of each
std::set<Window> lost_windows;                   // under mutex; never forgotten: errors about them come late
std::set<Display*> kept_going;                   // under mutex; connections Xlib goes on with once broken
XErrorHandler previous_error_handler = nullptr;  // under mutex
std::atomic<bool> reported{false};
std::atomic<bool> lost{false};
std::atomic<bool> connection_lost{false};
thread_local int drawing_depth = 0;

void Report(std::string_view reason) {
  lost.store(true);
  if (reported.exchange(true)) return;
  std::function<void(std::string_view)> report;
  {
    std::lock_guard lock(mutex);
    report = reporter;
  }
  if (report) report(reason);
}

// A thread inside the GL library that met the loss: it never returns there.
[[noreturn]] void Strand() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex);
    handler = stranded_handler;
  }
  if (handler) handler();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Called first on a broken connection: instead of Xlib's message, the report.
int OnIOError(Display* display) {
  connection_lost.store(true);
  Report("Lost the connection to the X display");
  bool goes_on = false;
  {
    std::lock_guard lock(mutex);
    goes_on = kept_going.contains(display);
  }
  // On a connection of someone else's (SDL's own second one), Xlib would end the process on return.
  if (drawing_depth > 0 || !goes_on) Strand();
  return 0;
}

// Called next; returning, rather than exiting, leaves the connection marked broken, and Xlib's
// calls on it return at once from then on.
void KeepGoing(Display*, void*) {}

bool IsWindowGoneError(unsigned char code) {
  // The core errors of a window that no longer exists, and any extension's own error about it
  // (the GL and input extensions name their drawable or window).
  return code == BadWindow || code == BadDrawable || code >= 128;
}

int OnError(Display* display, XErrorEvent* error) {
  bool lost_now = false;
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(mutex);
    if (lost_windows.contains(error->resourceid)) return 0;  // expected once the window is gone
    const auto ours = std::find_if(watched.begin(), watched.end(),
                                   [&](const auto& entry) { return entry.second == error->resourceid; });
    if (ours != watched.end() && IsWindowGoneError(error->error_code)) {
      lost_windows.insert(error->resourceid);
      watched.erase(ours);
      lost_now = true;
    }
    previous = previous_error_handler;
  }
  if (lost_now) {
    Report("The window was destroyed by another program");
    if (drawing_depth > 0) Strand();
    return 0;
  }
  // Anything else is handled as before (SDL's handler, then Xlib's, which ends the process).
  return previous != nullptr ? previous(display, error) : 0;
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XErrorHandler previous = XSetErrorHandler(OnError);
    {
      std::lock_guard lock(mutex);
      previous_error_handler = previous;
    }
    XSetIOErrorHandler(OnIOError);
  });
}

// The X window and connection of an SDL window; false for a window that is not on X.
bool X11Handles(SDL_Window* window, Display** display, Window* x_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *x_window = info.info.x11.window;
  return *display != nullptr;
}

}  // namespace

void SetLossReporter(std::function<void(std::string_view reason)> report, std::function<void()> stranded) {
  InstallHandlers();
  std::lock_guard lock(mutex);
  reporter = std::move(report);
  stranded_handler = std::move(stranded);
  if (reporter) reported.store(false);
}

DrawingSection::DrawingSection() { ++drawing_depth; }
DrawingSection::~DrawingSection() { --drawing_depth; }

int WatchWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window x_window = 0;
  if (!X11Handles(window, &display, &x_window)) return -1;
  InstallHandlers();
  // Set on the connection beforehand: Xlib reads it before it calls the I/O error handler.
  XSetIOErrorExitHandler(display, KeepGoing, nullptr);
  {
    std::lock_guard lock(mutex);
    watched[window] = x_window;
    kept_going.insert(display);
  }
  return ConnectionNumber(display);
}

void UnwatchWindow(SDL_Window* window) {
  std::lock_guard lock(mutex);
  watched.erase(window);
}

bool Lost() { return lost.load(); }

bool ConnectionLost() { return connection_lost.load(); }

}  // namespace zix::ui::x11
