// Putting a new version of a file or folder in the place of the old one so that a crash, a full
// disk or a killed process at any moment leaves the old version or the new one, whole: the new
// version is written beside the old one, flushed to disk, renamed over it, and the folder that
// holds both is flushed, so that the rename itself is kept.
//
// A folder is replaced through two names beside it (they start with '.', which no name they stand
// for does): "<.name>.staging" holds the new version while it is written; "<.name>.previous" holds
// the old one for the moment of the swap. "<.name>.removed" is a folder on its way out. What a
// crash leaves of these is put right by RecoverFolderSwap.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zix::filesystem {

// The steps at which something reaches the disk or changes a name.
enum class DurableStep {
  kWrite,       // bytes written to a new version (WriteFileAtomically)
  kSyncFile,    // a file flushed
  kSyncFolder,  // a folder's entries flushed
  kRename,      // a new version or an old one moved
  kRemove,      // an old version removed
};

// Flushes the open file `descriptor` to disk. False (errno set) on failure.
bool SyncDescriptor(int descriptor, const std::filesystem::path& path);
// Flushes the entries of `folder`. False (errno set) on failure.
bool SyncFolder(const std::filesystem::path& folder);
// Flushes every file and folder below `folder`, and the folder itself.
bool SyncTree(const std::filesystem::path& folder, std::string* error);
// Renames `from` to `to` and flushes the folder of `to` (and of `from` when it is another), so
// that the new name is kept. False with the reason in `*error`; the names are as they were when
// the rename itself failed.
bool RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

// The names beside a folder `live` (see above).
std::filesystem::path StagingFolderFor(const std::filesystem::path& live);
std::filesystem::path PreviousFolderFor(const std::filesystem::path& live);
std::filesystem::path RemovedFolderFor(const std::filesystem::path& live);
// The name of the folder that `entry` (a name in the same folder) stands beside, when `entry` is
// one of the three; nothing otherwise.
std::optional<std::string> LiveNameOfLeftover(std::string_view entry);

// Puts the staging folder of `live` in its place: the staging tree is flushed, `live` (when there)
// moved aside, the staging folder moved in, the parent folder flushed and the old version removed.
// False, with the reason in `*error`, when any step before the new version is safely in place
// fails: the old version is then back (or `live` stays missing, as it was) and the staging folder
// is gone.
bool SwapInStagingFolder(const std::filesystem::path& live, std::string* error);
// Removes the folder `live` so that a crash leaves it whole or gone: it is renamed to its removed
// name, the parent flushed, and the tree removed. False (nothing changed) when the rename or the
// flush fails.
bool RemoveFolderDurably(const std::filesystem::path& live, std::string* error);

enum class SwapRecovery {
  kNothingLeft,  // no leftover of `live`
  kCleanedUp,    // leftovers removed; `live` is as it was
  kRestored,     // `live` was missing: its previous version was put back
  kFailed,       // a leftover could not be put right (reason in *error)
};
// After a crash: a staging or removed folder of `live` is removed; a previous version is removed
// when `live` exists, else renamed back to `live`.
SwapRecovery RecoverFolderSwap(const std::filesystem::path& live, std::string* error);

// Tests: a hook asked before each step, with the path it acts on; a non-zero answer fails the step
// with that errno. An empty hook removes it. Process-wide; a test puts back what it set.
using DurableStepHook = std::function<int(DurableStep step, const std::filesystem::path& path)>;
void SetDurableStepHook(DurableStepHook hook);
// Runs the hook for `step`; false (errno set to the hook's answer) when it fails the step.
bool PassDurableStep(DurableStep step, const std::filesystem::path& path);

}  // namespace zix::filesystem
