// Replacing a file so that a crash or a full disk leaves either the old file or the new one, never
// a part of either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zix::filesystem {

// Writes `contents` to a temporary file in `path`'s folder, flushes it to disk, and renames it over
// `path`. False, with the reason in `*error`, when any step fails; the temporary file is removed
// and `path` is untouched then. When `path` is a symbolic link, the file it leads to is replaced
// and the link is kept.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string* error);

}  // namespace zix::filesystem
