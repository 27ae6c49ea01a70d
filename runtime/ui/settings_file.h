// The configuration file as the settings overlay edits it: flags' values by name, changed in the
// file's own text, so its comments, order and every other key stay as the user wrote them. A file
// that cannot be parsed is never overwritten, so nothing the user wrote is lost.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/cvar/flag.h"
#include "runtime/ui/toml_text.h"

namespace zix::ui {

class SettingsFile {
 public:
  // Reads `path`. A missing file gives empty settings that can be saved; a file that cannot be
  // parsed gives settings that refuse to be saved, with the reason in error().
  static SettingsFile Load(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  bool writable() const { return refusal_.empty(); }
  // Why the last load or save failed; empty when it did not.
  const std::string& error() const { return error_; }

  // The text of the flag's value in the file; nothing when the file does not set it.
  std::optional<std::string> Get(std::string_view name) const;
  // Sets the flag's value in the file from text, typed as the flag is; false, with the reason in
  // error(), when the text is no value of that type. Where the file already sets the flag, the value
  // is replaced there; otherwise it goes into the table of the flag's category (the top level when
  // that name is taken by something the file cannot add a line to).
  bool Set(const cvar::FlagEntry& flag, std::string_view text);

  // Replaces the file atomically with the settings; false with the reason in error().
  bool Save();

  // The file's text with the settings.
  std::string ToText() const;

 private:
  // The key of the table that sets `name` ("" for the top level); nothing when none does.
  std::optional<std::string> TableHolding(std::string_view name) const;

  std::filesystem::path path_;
  TomlText document_;
  std::string refusal_;  // why the file must not be overwritten; empty when it may be
  std::string error_;
};

}  // namespace zix::ui
