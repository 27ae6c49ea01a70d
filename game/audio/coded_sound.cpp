#include "game/audio/coded_sound.h"

#include <array>

#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_values.h"
#include "game/entity/game_record_entry_flag.h"
#include "game/framework/core/framework_startup.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The game's codes: 100s fighter moves, 200s state sounds (their ids in band 2, which the state
// sound tracker plays; short code records can name them), 300s impacts, 400s to 800s crowd,
// reactions (600 the default, 700 to 702 the guarded ones) and results, 1800 and 1801 the
// record-gated pair. Each code's first variant sits at the code's row in its band.
constexpr std::array<u32, kCodedSoundCount> kCodedSoundCodes = {
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109,  //
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209,  //
    300, 301, 302, 303, 304, 305,                      //
    400, 401, 402, 403, 404, 405,                      //
    500, 501, 502, 503,                                //
    600, 601,                                          //
    700, 701, 702, 703, 704,                           //
    800, 801, 802, 803,                                //
    1800, 1801};

// Variants B and C lie 100 and 150 indexes after A, within the band's valid indexes.
constexpr u32 kVariantBOffset = 100;
constexpr u32 kVariantCOffset = 150;

constexpr CodedSoundTableData MakeCodedSoundTable() {
  CodedSoundTableData table{};
  for (u32 i = 0; i < kCodedSoundCount; ++i) {
    const u32 code = kCodedSoundCodes[i];
    const u32 band = code >= 200 && code < 300 ? 30000 : 20000;
    table.entries[i].code = code;
    table.entries[i].soundIdA = band + i;
    table.entries[i].soundIdB = band + i + kVariantBOffset;
    table.entries[i].soundIdC = band + i + kVariantCOffset;
  }
  return table;
}

// The level value of the entity from the table services, which are not part of the game yet: 0.0
// until they are.
f32 EntityLevelValue(u32) { return 0.0f; }

// 1 when the game record's mode word is 0 and the entity's variant flag is set; neither word is
// part of the game yet, so no variant offset applies.
u32 EntityVariantOffset(u32) { return 0; }

}  // namespace

GUEST_DATA(CodedSoundTableData, CodedSoundTable, guest::kDataSegment, MakeCodedSoundTable());

u32 LookupCodedSound(u32 code, u32 entity) {
  if (code == kGatedSoundCode && GameRecordEntryFlag() == 0) return kNoSoundIndex;
  // The binary search of the sorted table, with the table's own key comparison.
  u32 found = 0;
  {
    guest::StackFrame frame;
    const u32 key = frame.Alloc(sizeof(CodedSoundEntry));
    guest::Store32(key, code);
    u32 low = 0;
    u32 high = kCodedSoundCount;
    while (low < high) {
      const u32 middle = (low + high) / 2;
      const u32 entry = CodedSoundTable.address() + middle * sizeof(CodedSoundEntry);
      const s32 order = CompareSoundKeys(key, entry);
      if (order == 0) {
        found = entry;
        break;
      }
      if (order < 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
  }
  if (found == 0) return kNoSoundIndex;
  const CodedSoundEntry* e = guest::View<CodedSoundEntry>(found);
  if (entity == 0 || *FrameworkStartupSingleton == 0) return e->soundIdA;
  const f32 level = EntityLevelValue(entity);
  const u32 offset = EntityVariantOffset(entity);
  if (level < kFadeRateStop) return offset + e->soundIdA;
  if (kCodedSoundThreshold > level) return offset + e->soundIdB;
  return offset + e->soundIdC;
}

}  // namespace game
