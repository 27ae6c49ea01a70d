// The loss of the X display, or of the program's window on it, as news rather than the end of the
// process. Xlib's own handlers end the process (exit) on whichever thread meets a broken connection
// or an error about a window someone else destroyed, while the game's threads still run over what
// exit then tears down. These handlers instead mark the loss, report it once and let Xlib's calls
// on the lost connection fail quietly, so the program can end in order.
#pragma once

#include <functional>
#include <string_view>

struct SDL_Window;

namespace zix::ui::x11 {

// Installs the handlers (once a process; they stay) and sets what a loss is reported to: `reporter`
// runs once, on the thread that met the loss and inside Xlib's handler, so it only records the
// reason and wakes someone. A thread that meets the loss inside a DrawingSection must never go back
// into the GL library, which would go on from sizes Xlib could not answer, nor may one that meets it
// on a connection no window here is on (Xlib would end the process): it calls `stranded` (after the
// report), which never returns when it can end the program from there; when it does return, the
// thread blocks for good. Null stops the reports.
void SetLossReporter(std::function<void(std::string_view reason)> reporter, std::function<void()> stranded = {});

// Marks the calling thread as drawing through the GL library on the display while it lives.
class DrawingSection {
 public:
  DrawingSection();
  ~DrawingSection();
  DrawingSection(const DrawingSection&) = delete;
  DrawingSection& operator=(const DrawingSection&) = delete;
};

// Watches the X connection of an SDL window and the window itself; returns the connection's file
// descriptor, or -1 for a window that is not on X. Called again after SDL may have made the window
// anew (its renderer made one with OpenGL), it watches the new one.
int WatchWindow(SDL_Window* window);
// Before the program destroys the window itself.
void UnwatchWindow(SDL_Window* window);

// Whether the connection or a watched window was lost: from then on nothing may draw through
// OpenGL on the display (the GL library reads sizes that Xlib could not answer) nor free what it
// holds there; the process is about to end.
bool Lost();
// Whether the connection was lost: nothing may be asked of it any more (closing it included).
bool ConnectionLost();

}  // namespace zix::ui::x11
