// Puts flags back as a test found them (value and source) when it ends. Header-only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"

namespace testing_support {

class FlagRestorer {
 public:
  FlagRestorer() = default;
  FlagRestorer(const FlagRestorer&) = delete;
  FlagRestorer& operator=(const FlagRestorer&) = delete;
  ~FlagRestorer() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) zix::cvar::RestoreFlag(it->name, it->text, it->source);
  }

  // Remembers a flag as it stands, once, before the test changes it.
  void Keep(const std::string& name) {
    for (const Saved& saved : saved_) {
      if (saved.name == name) return;
    }
    std::optional<std::string> text = zix::cvar::GetFlagByName(name);
    std::optional<zix::cvar::FlagSource> source = zix::cvar::GetFlagSource(name);
    if (text && source) saved_.push_back(Saved{name, *text, *source});
  }

 private:
  struct Saved {
    std::string name;
    std::string text;
    zix::cvar::FlagSource source;
  };
  std::vector<Saved> saved_;
};

}  // namespace testing_support
