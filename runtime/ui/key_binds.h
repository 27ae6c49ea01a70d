// Application-wide key binds: a key name ("F3", "Backtick") bound to an action under an id.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/ui_event.h"

namespace zix::ui {

struct KeyBind {
  std::string id;
  std::string key;
  std::string description;
  std::function<void()> action;
};

// Registers (or replaces) the bind with this id.
void RegisterBind(std::string_view id, std::string_view key, std::string_view description,
                  std::function<void()> action);
void UnregisterBind(std::string_view id);

// The registered binds, in registration order.
std::vector<KeyBind> ListBinds();

// Runs the action of every bind on the event's key (not for key repeats) and marks the event
// handled when one ran. UI thread.
void ProcessKeyEvent(KeyEvent& event);

}  // namespace zix::ui
