#include "runtime/ui/toml_text.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "runtime/base/escaped_text.h"

namespace zix::ui {

namespace {

constexpr size_t kNoLine = std::numeric_limits<size_t>::max();

bool IsBareKey(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string KeyText(std::string_view key) {
  return IsBareKey(key) ? std::string(key) : TomlText::ValueText(toml::value<std::string>(std::string(key)));
}

// Calls `visit` for every node below `table`, depth first, tables before what they hold.
template <typename Visit>
void ForEachNode(const toml::table& table, const Visit& visit) {
  for (const auto& [key, node] : table) {
    visit(node);
    if (const toml::table* inner = node.as_table()) {
      if (!inner->is_inline()) ForEachNode(*inner, visit);
    } else if (const toml::array* array = node.as_array(); array != nullptr && array->is_array_of_tables()) {
      for (const toml::node& element : *array) {
        visit(element);
        ForEachNode(*element.as_table(), visit);
      }
    }
  }
}

// Whether the node is written as a value (an inline table or an array of values among them),
// rather than as a section of its own.
bool IsWrittenAsValue(const toml::node& node) {
  if (const toml::table* table = node.as_table()) return table->is_inline();
  if (const toml::array* array = node.as_array()) return !array->is_array_of_tables();
  return true;
}

}  // namespace

std::optional<TomlText> TomlText::Parse(std::string text, std::string* error) {
  try {
    toml::table root = toml::parse(text);
    return TomlText(std::move(text), std::move(root));
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    *error = fmt::format("line {}, column {}: {}", where.line, where.column, zix::EscapeControlCharacters(e.description()));
    return std::nullopt;
  }
}

std::string TomlText::ValueText(const toml::node& value) {
  toml::table holder;  // a node is written as the value of a key
  holder.insert("v", value);
  std::ostringstream out;
  // One line, in double quotes, with escapes: the simplest form that always reads back the same.
  out << toml::toml_formatter(holder, toml::format_flags::allow_unicode_strings);
  std::string text = out.str();
  constexpr std::string_view kPrefix = "v = ";
  if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string_view TomlText::LineEnd() const { return text_.find("\r\n") != std::string::npos ? "\r\n" : "\n"; }

size_t TomlText::LineStart(size_t line) const {
  size_t offset = 0;
  for (size_t current = 1; current < line; ++current) {
    const size_t end = text_.find('\n', offset);
    if (end == std::string::npos) return text_.size();
    offset = end + 1;
  }
  return offset;
}

size_t TomlText::Offset(const toml::source_position& position) const {
  size_t offset = LineStart(position.line);
  // Columns count characters: a character is a lead byte and the continuation bytes after it.
  for (size_t column = 1; column < position.column && offset < text_.size(); ++column) {
    ++offset;
    while (offset < text_.size() && (static_cast<unsigned char>(text_[offset]) & 0xC0) == 0x80) ++offset;
  }
  return offset;
}

std::vector<size_t> TomlText::HeaderLines() const {
  std::vector<size_t> lines;
  ForEachNode(root_, [&](const toml::node& node) {
    const toml::table* table = node.as_table();
    if (table == nullptr || table->is_inline()) return;
    const toml::source_position begin = node.source().begin;
    const size_t offset = Offset(begin);
    if (begin.line != 0 && offset < text_.size() && text_[offset] == '[') lines.push_back(begin.line);
  });
  std::sort(lines.begin(), lines.end());
  return lines;
}

size_t TomlText::LastValueLine(size_t after, size_t before) const {
  size_t last = 0;
  ForEachNode(root_, [&](const toml::node& node) {
    if (!IsWrittenAsValue(node)) return;
    const toml::source_region& where = node.source();
    if (where.begin.line > after && where.begin.line < before) last = std::max<size_t>(last, where.end.line);
  });
  return last;
}

std::string TomlText::WithLineAt(size_t at, std::string_view line) const {
  const size_t offset = LineStart(at);
  std::string result = text_.substr(0, offset);
  if (offset == text_.size() && !text_.empty() && text_.back() != '\n') result += LineEnd();
  result += line;
  result += LineEnd();
  result += text_.substr(offset);
  return result;
}

bool TomlText::Commit(std::string text, const toml::table& expected) {
  std::string error;
  std::optional<TomlText> parsed = Parse(std::move(text), &error);
  if (!parsed || parsed->root_ != expected) return false;
  *this = std::move(*parsed);
  return true;
}

bool TomlText::Set(std::string_view table, std::string_view key, const toml::node& value) {
  const toml::node* existing = table.empty() ? &root_ : root_.get(table);
  const toml::table* holder = existing != nullptr ? existing->as_table() : nullptr;
  const auto expected_with = [&] {
    toml::table expected = root_;
    if (table.empty()) {
      expected.insert_or_assign(key, value);
    } else {
      if (!expected.contains(table)) expected.insert(table, toml::table{});
      expected.get_as<toml::table>(table)->insert_or_assign(key, value);
    }
    return expected;
  };

  if (holder != nullptr && holder->contains(key)) {
    const toml::node& current = *holder->get(key);
    if (!IsWrittenAsValue(current)) return false;  // a section is not replaced by a value
    const size_t begin = Offset(current.source().begin);
    const size_t end = Offset(current.source().end);
    return Commit(text_.substr(0, begin) + ValueText(value) + text_.substr(end), expected_with());
  }

  const std::string line = KeyText(key) + " = " + ValueText(value);
  const std::vector<size_t> headers = HeaderLines();
  if (table.empty()) {
    // At the top level: after its last value, else at the very start, before any section.
    const size_t first_header = headers.empty() ? kNoLine : headers.front();
    const size_t last = LastValueLine(0, first_header);
    return Commit(WithLineAt(last != 0 ? last + 1 : 1, line), expected_with());
  }
  if (existing != nullptr && (holder == nullptr || holder->is_inline())) return false;

  if (holder != nullptr) {
    // Into the table's own section, after its last value.
    const size_t header = existing->source().begin.line;
    if (std::binary_search(headers.begin(), headers.end(), header)) {
      const auto next = std::upper_bound(headers.begin(), headers.end(), header);
      const size_t last = LastValueLine(header, next != headers.end() ? *next : kNoLine);
      if (Commit(WithLineAt((last != 0 ? last : header) + 1, line), expected_with())) return true;
    }
  }
  // A section of its own at the end: a new table, or one only its sub-tables' sections made.
  std::string text = text_;
  if (!text.empty()) {
    if (text.back() != '\n') text += LineEnd();
    text += LineEnd();
  }
  text += "[" + KeyText(table) + "]" + std::string(LineEnd()) + line + std::string(LineEnd());
  return Commit(std::move(text), expected_with());
}

}  // namespace zix::ui
