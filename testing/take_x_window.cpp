// Takes a program's window away as another X client can, for tests of the loss of the display:
//   take_x_window kill|destroy TITLE
// kill has the X server drop the connection of the window's program; destroy destroys the window.
// The window is the first top-level one whose name begins with TITLE. Exits with 1 when there is
// none, 2 for wrong arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

Window FindWindow(Display* display, const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strncmp(name, title.c_str(), title.size()) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "kill") != 0 && std::strcmp(argv[1], "destroy") != 0)) {
    std::fprintf(stderr, "usage: take_x_window kill|destroy TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "take_x_window: no display\n");
    return 2;
  }
  const Window window = FindWindow(display, argv[2]);
  if (window == 0) {
    std::fprintf(stderr, "take_x_window: no window named %s...\n", argv[2]);
    XCloseDisplay(display);
    return 1;
  }
  if (std::strcmp(argv[1], "kill") == 0) {
    XKillClient(display, window);
  } else {
    XDestroyWindow(display, window);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
