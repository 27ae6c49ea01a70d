#include "runtime/ui/settings_file.h"

#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "runtime/base/escaped_text.h"
#include "runtime/cvar/config_value.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/cvar/typed_flag.h"
#include "runtime/filesystem/atomic_file.h"

namespace zix::ui {

namespace {

// The TOML value of a flag's text, typed as the flag; nothing when the text is no such value.
std::optional<toml::table> TypedValue(const cvar::FlagEntry& flag, std::string_view text) {
  toml::table holder;  // a node cannot stand alone; it travels in a table
  switch (flag.type) {
    case cvar::FlagType::kBool: {
      bool value = false;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      holder.insert("v", value);
      break;
    }
    case cvar::FlagType::kInt32:
    case cvar::FlagType::kInt64: {
      s64 value = 0;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      if (flag.type == cvar::FlagType::kInt32 && (value < INT32_MIN || value > INT32_MAX)) return std::nullopt;
      holder.insert("v", value);
      break;
    }
    case cvar::FlagType::kUint32:
    case cvar::FlagType::kUint64: {
      u64 value = 0;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      if (flag.type == cvar::FlagType::kUint32 && value > UINT32_MAX) return std::nullopt;
      // TOML integers are signed 64-bit; larger values are kept as their text, which the flag reads.
      if (value > static_cast<u64>(INT64_MAX)) {
        holder.insert("v", std::string(text));
      } else {
        holder.insert("v", static_cast<s64>(value));
      }
      break;
    }
    case cvar::FlagType::kDouble: {
      double value = 0;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      holder.insert("v", value);
      break;
    }
    case cvar::FlagType::kString:
      holder.insert("v", std::string(text));
      break;
  }
  return holder;
}

}  // namespace

SettingsFile SettingsFile::Load(const std::filesystem::path& path) {
  SettingsFile settings;
  settings.path_ = path;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return settings;
  if (std::filesystem::is_directory(path, ec)) {
    settings.refusal_ = fmt::format("{} is a folder; it will not be overwritten", path.string());
    return settings;
  }
  try {
    settings.root_ = toml::parse_file(path.string());
  } catch (const toml::parse_error& error) {
    const auto& where = error.source().begin;
    settings.refusal_ = fmt::format("Cannot parse {} (line {}, column {}): {}; it will not be overwritten",
                                    path.string(), where.line, where.column,
                                    EscapeControlCharacters(error.description()));
  }
  settings.error_ = settings.refusal_;
  return settings;
}

const toml::table* SettingsFile::TableHolding(std::string_view name) const {
  if (const toml::node* node = root_.get(name); node != nullptr && !node->is_table()) return &root_;
  for (const auto& [key, node] : root_) {
    if (key.str() == cvar::kLogLevelsTable) continue;
    const toml::table* table = node.as_table();
    if (table != nullptr && table->contains(name)) return table;
  }
  return nullptr;
}

toml::table* SettingsFile::TableHolding(std::string_view name) {
  return const_cast<toml::table*>(std::as_const(*this).TableHolding(name));
}

std::optional<std::string> SettingsFile::Get(std::string_view name) const {
  const toml::table* table = TableHolding(name);
  if (table == nullptr) return std::nullopt;
  return cvar::ConfigValueText(*table->get(name));
}

bool SettingsFile::Set(const cvar::FlagEntry& flag, std::string_view text) {
  std::optional<toml::table> value = TypedValue(flag, text);
  if (!value) {
    error_ = fmt::format("'{}' is not a valid value for {}", text, flag.name);
    return false;
  }
  toml::table* table = TableHolding(flag.name);
  if (table == nullptr) {
    toml::node* category = root_.get(flag.category);
    if (category == nullptr) {
      root_.insert(flag.category, toml::table{});
      category = root_.get(flag.category);
    }
    // A category name already used by a plain value: the flag goes to the top level instead.
    table = category->is_table() ? category->as_table() : &root_;
  }
  table->insert_or_assign(flag.name, std::move(*value->get("v")));
  error_.clear();
  return true;
}

std::string SettingsFile::ToText() const {
  std::ostringstream out;
  out << root_ << '\n';
  return out.str();
}

bool SettingsFile::Save() {
  if (!writable()) {
    error_ = refusal_;
    return false;
  }
  std::string error;
  if (!filesystem::WriteFileAtomically(path_, ToText(), &error)) {
    error_ = "Cannot save the settings: " + error;
    return false;
  }
  error_.clear();
  return true;
}

}  // namespace zix::ui
