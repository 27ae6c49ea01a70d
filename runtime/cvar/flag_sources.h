// Where flags come from: the command line, the environment and the configuration file.
//
//   command line   --name=value, --name value, or --name alone for a boolean that becomes true;
//                  "--" ends the flags; --help (or -h) prints every flag and exits with 0
//   environment    QUORLAN_<NAME>=value, the flag's name in capitals (QUORLAN_LOG_LEVEL=debug)
//   config file    TOML, one table per flag category ([Logging] log_level = "debug"); the table
//                  [log_levels] holds per-category log levels and no flags
//
// A value set by the command line is not overridden by the environment, nor either of them by the
// configuration file (FlagSource).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zix::cvar {

inline constexpr std::string_view kEnvironmentPrefix = "QUORLAN_";

// The table of the configuration file that holds log levels by category, not flags.
inline constexpr std::string_view kLogLevelsTable = "log_levels";

// Parses and applies the command line (argv[0] is the program). Prints the flags and exits with 0
// for --help; prints what was wrong and exits with 1 for an unknown flag or a bad value. Returns
// the positional arguments.
std::vector<std::string> Init(int argc, char** argv);

// The same without printing or exiting. `args` excludes the program name.
struct CommandLine {
  std::vector<std::string> positional;
  bool help = false;
  std::vector<std::string> errors;  // one line per problem, for the user
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The --help text.
std::string HelpText(std::string_view program);

// Applies QUORLAN_<NAME> for every registered flag. A bad value is reported on stderr and ends the
// process with 1, as on the command line.
void ApplyEnvironment();
// The same, returning the problems instead of exiting.
std::vector<std::string> ApplyEnvironmentValues();

// Sets the flags that a configuration file names. Problems (a file that cannot be read or parsed,
// an unknown flag, a bad value) are logged with the file and the key; the rest still applies.
void LoadConfig(const std::filesystem::path& path);

}  // namespace zix::cvar
