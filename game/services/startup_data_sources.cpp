#include "game/services/startup_data_sources.h"

#include <mutex>
#include <string>

#include "game/render/display_modes.h"
#include "game/system/archive_directory_loading.h"
#include "game/system/archive_index.h"
#include "game/system/file_service.h"
#include "game/system/file_stream.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, StartupDataLoaded, guest::kDataSegment);

namespace {

// The loader thread and a screen may ask at once: one of them sets the sources up.
std::mutex& DataSourcesMutex() {
  static std::mutex mutex;
  return mutex;
}

void PutOptionalArchivesInFront() {
  guest::StackFrame frame;
  const u32 path = frame.Alloc(kSectionPathBufferSize);
  const u32 size = frame.Alloc(8);
  for (u32 i = 0; i < 3; ++i) {
    const std::string text = std::string(*ArchivePathPrefixText) + (*OptionalArchiveNames)[i];
    guest::WriteBytes(path, reinterpret_cast<const u8*>(text.c_str()), static_cast<u32>(text.size() + 1));
    // Only archives that are there: the others are not an error.
    if (FileGetSizeByPath(path, size, size + 4) != 0) PrependArchiveDirectoryFile(path, 0);
  }
}

}  // namespace

u32 SetUpDataSourcesChecked() {
  std::lock_guard lock(DataSourcesMutex());
  const u32 index = GetArchiveIndex();
  if (*StartupDataLoaded != 0 || index == 0) return 0;
  const u32 path =
      DisplayRecordData->outputFlags != 0 ? MainDirectoryPathWideText.address() : MainDirectoryPathText.address();
  if (ArchiveIndex::LoadMainDirectory(index, path) != 0) return 0;
  ArchiveIndex::LoadNameList(index, NameListPathText.address());
  MarkArchiveLoadedEnd();
  ArchiveIndex::RegisterMainSections(index, ArchivePathPrefixText.address());
  ArchiveIndex::FreeNameList(index);
  PutOptionalArchivesInFront();
  *StartupDataLoaded = 1;
  zix::ServicesLog().info("Start-up data: the archive directory from {}", reinterpret_cast<const char*>(guest::HostAddress(path)));
  return 1;
}

void SetUpDataSources() {
  std::lock_guard lock(DataSourcesMutex());
  const u32 index = GetArchiveIndex();
  if (*StartupDataLoaded != 0 || index == 0) return;
  // Without a name list no archive is listed: every pack the start-up asks for is then missing.
  if (const s32 status = ArchiveIndex::LoadNameList(index, NameListPathText.address()); status != kFileStreamOk) {
    zix::ServicesLog().error("Start-up data: the name list {} was not read (status {}); no archive is listed",
                             *NameListPathText, status);
  }
  ArchiveIndex::LoadListedDirectoryFiles(index, ArchivePathPrefixText.address());
  ArchiveIndex::FreeNameList(index);
  PutOptionalArchivesInFront();
  *StartupDataLoaded = 1;
  zix::ServicesLog().info("Start-up data: the archive directory from the archives {} lists", *NameListPathText);
}

}  // namespace game
