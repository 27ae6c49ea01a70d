// A TOML document edited as text: a value is replaced where it stands and a new key goes into its
// table's section, so comments, order, spacing and the text of every other key stay byte for byte.
// Every edit is checked by parsing the new text: an edit that would mean anything but the one
// change intended is refused and leaves the document as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace zix::ui {

class TomlText {
 public:
  TomlText() = default;  // an empty document

  // The document of `text`; nothing, with the parser's reason in `*error`, when it does not parse.
  static std::optional<TomlText> Parse(std::string text, std::string* error);

  const std::string& text() const { return text_; }
  const toml::table& root() const { return root_; }

  // Sets `key` of the table `table` names (a key of the root; empty for the root itself) to `value`.
  // A key the table has gets its value's text replaced; a new key goes on a line of its own after
  // the last value of the table's section, or, for a table that does not exist yet, into a new
  // section at the end. False, with nothing changed, when the edit cannot be made that way (the
  // table is inline, made by dotted keys, or is no table).
  bool Set(std::string_view table, std::string_view key, const toml::node& value);

  // A value's text as it is written in the file.
  static std::string ValueText(const toml::node& value);

 private:
  TomlText(std::string text, toml::table root) : text_(std::move(text)), root_(std::move(root)) {}

  // Takes `text` when it parses to `expected`.
  bool Commit(std::string text, const toml::table& expected);
  // The byte offset of a source position (lines and columns count from 1, columns in characters).
  size_t Offset(const toml::source_position& position) const;
  // The byte offset at which line `line` begins; the end of the text past the last line.
  size_t LineStart(size_t line) const;
  // The lines that open a table section ("[name]" or "[[name]]").
  std::vector<size_t> HeaderLines() const;
  // The last line of a value that begins after line `after` and before line `before`; 0 for none.
  size_t LastValueLine(size_t after, size_t before) const;
  // `line` inserted at the start of line `at`, ending the text's last line first if it has no end.
  std::string WithLineAt(size_t at, std::string_view line) const;
  std::string_view LineEnd() const;

  std::string text_;
  toml::table root_;
};

}  // namespace zix::ui
