#include "game/app/startup_creators.h"

#include <cstddef>

#include "console/sysapi/content.h"
#include "game/app/content_service.h"
#include "game/app/game_threads.h"
#include "game/app/game_instance.h"
#include "game/app/launch_data.h"
#include "game/core/allocation.h"
#include "game/core/localized_string_table.h"
#include "game/core/title_codes.h"
#include "game/core/record_directory.h"
#include "game/core/record_table116.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/play_state.h"
#include "game/entity/script/record_stream.h"
#include "game/entity/tables/preset_table.h"
#include "game/framework/setup/build_record_table.h"
#include "game/framework/setup/slot_setup.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/entry_record.h"
#include "game/render/entry_record_banks.h"
#include "game/save/save_data_worker.h"
#include "game/screens/game_memory_setup.h"
#include "game/screens/startup/common_resource_loader.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace {

// Ids of the first two records of the game instance's first bank.
constexpr u32 kFirstRecordId = 10002;
constexpr u32 kSecondRecordId = 10102;

// The option bytes of the global game record that differ from their defaults at start-up.
constexpr u32 kOptionSingle44 = 44;
constexpr u32 kOptionRangeFirst = 31;
constexpr u32 kOptionRangeLast = 37;
constexpr u32 kOptionSingle67 = 67;

}  // namespace

void CreateRecordTable116() {
  const u32 table = OperatorNew(sizeof(RecordTable116));
  if (table != 0) ClearWordPair(table);
  *RecordTable116Ptr = table;
}

void CreateRecordDirectory() {
  const u32 directory = OperatorNew(sizeof(RecordDirectory));
  if (directory != 0) InitRecordDirectory(directory);
  *RecordDirectoryPtr = directory;
}

void CreateStartupSingletons() {
  ThreadHeapScope heap(0);
  CreateRecordTable116();
  CreateRecordDirectory();
  zix::AppLog().debug("Start-up: record table and record directory");
  ResetPlayStateGlobals();
  ResetStreamHandlerTable();
  zix::AppLog().debug("Start-up: play state reset");
  InitGameRecordDefaults();
  zix::AppLog().debug("Start-up: game record defaults");
  CreatePadWatcherSet();
  zix::AppLog().debug("Start-up: pad watcher set");
  CreateLocalizedStringTable();
  zix::AppLog().debug("Start-up: localized string table");
  console::sysapi::SetContentTitleId(GetTitleId());
  if (const u32 worker = CreateSaveDataWorker(ThreadDescriptorAddress(kSaveDataWorkerDescriptor), GameSaveFileNames.address())) {
    Thread::Resume(worker);
  }
  zix::AppLog().debug("Start-up: save-data worker");
  CreateScissorMarker();
  zix::AppLog().debug("Start-up: scissor marker");
  CreateBuildRecordTable();
  zix::AppLog().debug("Start-up: build record table");
  CreateContentService();
  zix::AppLog().debug("Start-up: content service");
  CreateSystemStatusListener();
  zix::AppLog().debug("Start-up: system status listener");
  CreateSlotSetup();
  zix::AppLog().debug("Start-up: slot set-up");
  CreateCommonResourceSlot();
  zix::AppLog().debug("Start-up: shared start-up pack slot");
}

void InitGameRecordDefaults() {
  for (u32 i = 0; i < kEntryRecordBankSize; ++i) {
    if (const u32 record = GetGameInstanceRecord(static_cast<s32>(i))) {
      guest::View<EntryRecord>(record)->id = kEntryRecordNoId;
    }
  }
  const u32 first = GetGameInstanceRecord(0);
  const u32 second = GetGameInstanceRecord(1);
  if (first != 0 && second != 0) {
    guest::View<EntryRecord>(first)->id = kFirstRecordId;
    guest::View<EntryRecord>(second)->id = kSecondRecordId;
    guest::View<EntryRecord>(first)->byteH = 0;
    guest::View<EntryRecord>(second)->byteH = 1;
    guest::View<EntryRecord>(first)->byteI = 0;
    guest::View<EntryRecord>(second)->byteI = 1;
  }
  GlobalGameRecord* global = guest::View<GlobalGameRecord>(GetGlobalGameRecord());
  global->drawTableIndex = 1;
  InitPresetSettings(GetGlobalGameRecord() + static_cast<u32>(offsetof(GlobalGameRecord, optionRecord)), 1);
  global->optionRecord[kOptionSingle44] = 1;
  for (u32 i = kOptionRangeFirst; i <= kOptionRangeLast; ++i) global->optionRecord[i] = 2;
  global->optionRecord[kOptionSingle67] = 1;
}

}  // namespace game
