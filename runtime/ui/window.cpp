#include "runtime/ui/window.h"

#include <algorithm>

namespace zix::ui {

Window::~Window() = default;

void Window::SetPresenter(Presenter* presenter) { presenter_ = presenter; }

bool Window::Open() {
  phase_ = OpenPhase::kOpen;
  return true;
}

void Window::SetTitle(std::string_view title) { title_ = std::string(title); }

void Window::SetFullscreen(bool fullscreen) { fullscreen_ = fullscreen; }

void Window::NotifyListeners(const std::function<void(WindowListener&)>& notify) {
  const std::vector<WindowListener*> listeners = listeners_;
  for (WindowListener* listener : listeners) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) notify(*listener);
  }
}

bool Window::IsInputListener(const WindowInputListener* listener) const {
  return std::any_of(input_listeners_.begin(), input_listeners_.end(),
                     [listener](const OrderedInputListener& entry) { return entry.listener == listener; });
}

void Window::AddListener(WindowListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void Window::RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }

void Window::AddInputListener(WindowInputListener* listener, int order) {
  RemoveInputListener(listener);
  auto it = std::upper_bound(input_listeners_.begin(), input_listeners_.end(), order,
                             [](int o, const OrderedInputListener& entry) { return o < entry.order; });
  input_listeners_.insert(it, {listener, order});
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [listener](const OrderedInputListener& entry) { return entry.listener == listener; });
}

}  // namespace zix::ui
