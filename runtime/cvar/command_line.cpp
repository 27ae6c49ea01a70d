#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/filesystem/folders.h"

namespace zix::cvar {

namespace {

const char* TypeName(FlagType type) {
  switch (type) {
    case FlagType::kBool: return "boolean";
    case FlagType::kInt32: return "integer";
    case FlagType::kUint32: return "unsigned integer";
    case FlagType::kInt64: return "64-bit integer";
    case FlagType::kUint64: return "unsigned 64-bit integer";
    case FlagType::kDouble: return "number";
    case FlagType::kString: return "text";
  }
  return "value";
}

// The words a boolean flag takes as its value from the next argument ("--fullscreen false").
bool IsBooleanWord(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "true" || lower == "false" || lower == "1" || lower == "0";
}

std::string& ProgramName() {
  static std::string name;
  return name;
}

std::string ValueError(std::string_view name, std::string_view text) {
  auto entry = GetFlagEntry(name);
  return fmt::format("invalid value '{}' for --{} (expected: {})", text, name,
                     entry ? TypeName(entry->type) : "value");
}

// Where a flag's value came from, as the help shows it after the value; nothing for a default.
// Scripts read it to tell whether the user chose a value.
std::string SourceNote(std::string_view name, std::string_view program) {
  switch (GetFlagSource(name).value_or(FlagSource::kDefault)) {
    case FlagSource::kDefault: return "";
    case FlagSource::kConfigFile: return fmt::format(", from {}.toml", program);
    case FlagSource::kEnvironment: return ", from " + EnvironmentVariableOf(name);
    case FlagSource::kCommandLine: return ", from the command line";
    case FlagSource::kRunTime: return ", set while running";
  }
  return "";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      result.positional.insert(result.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg == "--help" || arg == "-h") {
      result.help = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      if (arg.size() > 1 && arg.starts_with('-')) {
        result.errors.push_back(fmt::format("unknown option '{}' (flags are written --name=value)", arg));
      } else {
        result.positional.push_back(arg);
      }
      continue;
    }

    std::string_view body = std::string_view(arg).substr(2);
    std::string name;
    std::string value;
    if (size_t eq = body.find('='); eq != std::string_view::npos) {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
    } else {
      name = body;
      auto entry = GetFlagEntry(name);
      if (!entry) {
        result.errors.push_back(fmt::format("unknown flag --{}", name));
        continue;
      }
      if (entry->type == FlagType::kBool) {
        value = "true";
        if (i + 1 < args.size() && IsBooleanWord(args[i + 1])) value = args[++i];
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        result.errors.push_back(fmt::format("--{} needs a value", name));
        continue;
      }
    }
    if (name.empty()) {
      result.errors.push_back(fmt::format("'{}' names no flag", arg));
      continue;
    }
    switch (SetFlag(name, value, FlagSource::kCommandLine)) {
      case SetResult::kSet:
      case SetResult::kOverridden:
      case SetResult::kNotFromConfigFile:
        break;
      case SetResult::kUnknownFlag:
        result.errors.push_back(fmt::format("unknown flag --{}", name));
        break;
      case SetResult::kInvalidValue:
        result.errors.push_back(ValueError(name, value));
        break;
    }
  }
  return result;
}

std::string HelpText(std::string_view program) {
  std::string text = fmt::format(
      "Usage: {0} [--flag=value ...]\n"
      "\n"
      "Flags are given as --name=value or --name value; a boolean alone (--name) becomes true, and\n"
      "takes a following true, false, 1 or 0 as its value. They may also come from environment\n"
      "variables {1}<NAME> (the flag's name in capitals, such as {1}LOG_LEVEL=debug) and from the\n"
      "configuration file {0}.toml beside the executable, with one table per category\n"
      "([Logging] log_level = \"debug\"). The command line wins over the environment, and both win\n"
      "over the configuration file, which cannot set the folders (Paths).\n",
      program, kEnvironmentPrefix);

  std::map<std::string, std::vector<FlagEntry>> by_category;
  for (FlagEntry& entry : ListFlags()) by_category[entry.category].push_back(std::move(entry));
  for (const auto& [category, flags] : by_category) {
    text += fmt::format("\n{}:\n", category.empty() ? "Other" : category);
    for (const FlagEntry& flag : flags) {
      std::string value = flag.getter();
      text += fmt::format("  --{}=<{}>  (now: {}{})\n", flag.name, TypeName(flag.type),
                          flag.type == FlagType::kString ? fmt::format("\"{}\"", value) : value,
                          SourceNote(flag.name, program));
      if (!flag.help.empty()) text += fmt::format("      {}\n", flag.help);
    }
  }
  return text;
}

void ReportErrors(const std::vector<std::string>& errors) {
  const char* program = ProgramName().c_str();
  for (const std::string& error : errors) {
    if (*program != '\0') std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    else std::fprintf(stderr, "%s\n", error.c_str());
  }
  if (*program != '\0') std::fprintf(stderr, "Run '%s --help' to list the flags.\n", program);
  std::fflush(stderr);
}

void ExitWithErrors(const std::vector<std::string>& errors) {
  ReportErrors(errors);
  std::exit(EXIT_FAILURE);
}

std::string HelpTextFromAllSources(std::string_view program, const std::filesystem::path& config,
                                   std::vector<std::string>* errors) {
  *errors = ApplyEnvironmentValues();
  if (!errors->empty()) return {};
  std::error_code ec;
  if (std::filesystem::exists(config, ec)) LoadConfig(config);
  return HelpText(program);
}

std::vector<std::string> Init(int argc, char** argv) {
  ProgramName() = argc > 0 && argv[0] != nullptr ? std::filesystem::path(argv[0]).filename().string() : "";
  const std::string& program = ProgramName();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  CommandLine parsed = ParseCommandLine(args);
  if (!parsed.errors.empty()) ExitWithErrors(parsed.errors);
  if (parsed.help) {
    // The values shown are the ones the program would use: the environment and the configuration
    // file beside the executable apply as they would at start-up.
    std::vector<std::string> errors;
    const std::string help =
        HelpTextFromAllSources(program, filesystem::GetExecutableFolder() / (program + ".toml"), &errors);
    if (!errors.empty()) ExitWithErrors(errors);
    std::fputs(help.c_str(), stdout);
    std::fflush(stdout);
    std::exit(EXIT_SUCCESS);
  }
  return parsed.positional;
}

}  // namespace zix::cvar
