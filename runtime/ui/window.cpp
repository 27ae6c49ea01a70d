#include "runtime/ui/window.h"

#include <algorithm>

namespace zix::ui {

Window::~Window() = default;

void Window::SetPresenter(Presenter* presenter) { presenter_ = presenter; }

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
