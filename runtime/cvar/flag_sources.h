// Where flags come from: the command line, the environment and the configuration file.
//
//   command line   --name=value, --name value, or --name alone for a boolean that becomes true
//                  (a boolean takes a following true/false/1/0 as its value); "--" ends the flags;
//                  --help (or -h) prints every flag and exits with 0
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
// the positional arguments. A boolean flag written alone takes a following true, false, 1 or 0 as
// its value ("--fullscreen false") and is true otherwise.
std::vector<std::string> Init(int argc, char** argv);

// The same without printing or exiting. `args` excludes the program name.
struct CommandLine {
  std::vector<std::string> positional;
  bool help = false;
  std::vector<std::string> errors;  // one line per problem, for the user
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The --help text, with the flags' values as they stand and, for a value that is no default, where
// it came from: "(now: "gpu", from <program>.toml)", "from QUORLAN_GPU_PLUGIN", "from the command
// line" (scripts/run reads this).
std::string HelpText(std::string_view program);

// The --help text after the environment and then the configuration file `config` (when it exists)
// have been applied, so that it shows the values a run would use. Nothing, with the problems in
// `*errors`, when the environment holds a bad value.
std::string HelpTextFromAllSources(std::string_view program, const std::filesystem::path& config,
                                   std::vector<std::string>* errors);

// Prints each problem with the flags on stderr: "<program>: <problem>", then where to find the
// flags. A caller that finds a flag's value unusable only later (the log file) reports it so and
// ends with 1, as for the command line's problems.
void ReportErrors(const std::vector<std::string>& errors);

// Prints each problem as ReportErrors does and ends the process with 1.
[[noreturn]] void ExitWithErrors(const std::vector<std::string>& errors);

// The environment variable of a flag: QUORLAN_<NAME>, the name in capitals.
std::string EnvironmentVariableOf(std::string_view flag);

// Applies QUORLAN_<NAME> for every registered flag. A bad value is reported on stderr and ends the
// process with 1, as on the command line.
void ApplyEnvironment();
// The same, returning the problems instead of exiting.
std::vector<std::string> ApplyEnvironmentValues();

// Sets the flags that a configuration file names. Problems (a file that cannot be read or parsed,
// an unknown flag, a bad value) are logged with the file and the key; the rest still applies.
// False when the file could not be read or parsed at all (nothing was set then).
bool LoadConfig(const std::filesystem::path& path);

}  // namespace zix::cvar
