#include "runtime/ui/key_binds.h"

#include <algorithm>
#include <mutex>

namespace zix::ui {

namespace {

struct Binds {
  std::mutex mutex;
  std::vector<KeyBind> binds;
};

Binds& GetBinds() {
  static auto* binds = new Binds();
  return *binds;
}

}  // namespace

void RegisterBind(std::string_view id, std::string_view key, std::string_view description,
                  std::function<void()> action) {
  Binds& b = GetBinds();
  std::lock_guard lock(b.mutex);
  KeyBind bind{std::string(id), std::string(key), std::string(description), std::move(action)};
  auto it = std::find_if(b.binds.begin(), b.binds.end(), [id](const KeyBind& k) { return k.id == id; });
  if (it != b.binds.end()) {
    *it = std::move(bind);
  } else {
    b.binds.push_back(std::move(bind));
  }
}

void UnregisterBind(std::string_view id) {
  Binds& b = GetBinds();
  std::lock_guard lock(b.mutex);
  std::erase_if(b.binds, [id](const KeyBind& k) { return k.id == id; });
}

std::vector<KeyBind> ListBinds() {
  Binds& b = GetBinds();
  std::lock_guard lock(b.mutex);
  return b.binds;
}

void ProcessKeyEvent(KeyEvent& event) {
  if (event.repeat) return;
  // Actions run outside the lock: a toggle may register or unregister binds itself.
  for (const KeyBind& bind : ListBinds()) {
    if (bind.key == event.key && bind.action) {
      bind.action();
      event.handled = true;
    }
  }
}

}  // namespace zix::ui
