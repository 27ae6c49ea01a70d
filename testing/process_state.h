// Process-wide state a test changes and must put back: the flags, environment variables and key
// binds, as they were when the scope began. Header-only.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/ui/key_binds.h"

namespace testing_support {

// Every registered flag's value and source, restored when it ends (change callbacks run for the
// values that differ). Flags registered meanwhile are left to their registrars.
class ScopedFlags {
 public:
  ScopedFlags() {
    for (const zix::cvar::FlagEntry& entry : zix::cvar::ListFlags()) {
      const auto value = zix::cvar::GetFlagByName(entry.name);
      const auto source = zix::cvar::GetFlagSource(entry.name);
      if (value && source) saved_.push_back({entry.name, *value, *source});
    }
  }
  ~ScopedFlags() {
    for (const Saved& flag : saved_) zix::cvar::RestoreFlag(flag.name, flag.value, flag.source);
  }
  ScopedFlags(const ScopedFlags&) = delete;
  ScopedFlags& operator=(const ScopedFlags&) = delete;

 private:
  struct Saved {
    std::string name;
    std::string value;
    zix::cvar::FlagSource source;
  };
  std::vector<Saved> saved_;
};

// Sets (or, with nothing, removes) an environment variable, and puts back what it was.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) previous_ = old;
    Put(value);
  }
  ~ScopedEnvironmentVariable() { Put(previous_); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  void Put(const std::optional<std::string>& value) const {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> previous_;
};

// Every key bind, in its order, as it was when the scope began: binds made meanwhile go (their
// actions may hold the test's locals) and the ones replaced or removed come back.
class ScopedKeyBinds {
 public:
  ScopedKeyBinds() : saved_(zix::ui::ListBinds()) {}
  ~ScopedKeyBinds() {
    for (const zix::ui::KeyBind& bind : zix::ui::ListBinds()) zix::ui::UnregisterBind(bind.id);
    for (const zix::ui::KeyBind& bind : saved_) zix::ui::RegisterBind(bind.id, bind.key, bind.description, bind.action);
  }
  ScopedKeyBinds(const ScopedKeyBinds&) = delete;
  ScopedKeyBinds& operator=(const ScopedKeyBinds&) = delete;

 private:
  std::vector<zix::ui::KeyBind> saved_;
};

}  // namespace testing_support
