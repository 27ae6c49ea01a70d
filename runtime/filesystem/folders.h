// The host folders the program starts from.
#pragma once

#include <filesystem>

namespace zix::filesystem {

// The folder that holds the running executable.
std::filesystem::path GetExecutableFolder();

// The user's folder for application data: $XDG_DATA_HOME when it is set to an absolute path, else
// ~/.local/share (the home folder from $HOME, or from the password database without it).
std::filesystem::path GetUserFolder();

}  // namespace zix::filesystem
