// Window and input events, and the listener interfaces that receive them on the UI thread.
#pragma once

#include <filesystem>
#include <string>

namespace zix::ui {

class Window;

struct UIEvent {
  Window* target = nullptr;
};

// An event during which the listener may change the window (size, DPI, focus, opening).
struct UISetupEvent : UIEvent {};

struct KeyEvent : UIEvent {
  std::string key;  // the key's bind name: "F3", "Backtick", "A", ...
  int scancode = 0;  // the platform's position code of the key (SDL scancode); 0 for none
  std::string text;  // OnKeyChar: the UTF-8 text the key typed
  bool repeat = false;  // the key is held down and the platform repeats it
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  bool handled = false;
};

struct MouseEvent : UIEvent {
  int x = 0;
  int y = 0;
  int button = 0;  // 0 left, 1 right, 2 middle, then further buttons
  int scroll_x = 0;
  int scroll_y = 0;
  bool handled = false;
};

struct FileDropEvent : UIEvent {
  std::filesystem::path path;
};

struct TouchEvent : UIEvent {
  int finger = 0;
  float x = 0;
  float y = 0;
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void OnOpened(UISetupEvent&) {}
  virtual void OnClosing(UIEvent&) {}
  virtual void OnCloseRequested(UIEvent&) {}
  virtual void OnResize(UISetupEvent&) {}
  virtual void OnDpiChanged(UISetupEvent&) {}
  virtual void OnGotFocus(UISetupEvent&) {}
  virtual void OnLostFocus(UISetupEvent&) {}
  virtual void OnMinimized(UIEvent&) {}
  virtual void OnRestored(UIEvent&) {}
  virtual void OnFileDrop(FileDropEvent&) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyDown(KeyEvent&) {}
  virtual void OnKeyUp(KeyEvent&) {}
  virtual void OnKeyChar(KeyEvent&) {}
  virtual void OnMouseDown(MouseEvent&) {}
  virtual void OnMouseMove(MouseEvent&) {}
  virtual void OnMouseUp(MouseEvent&) {}
  virtual void OnMouseWheel(MouseEvent&) {}
  virtual void OnTouchEvent(TouchEvent&) {}
};

}  // namespace zix::ui
