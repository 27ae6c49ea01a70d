#include "game/flow/request_record.h"

#include <cstddef>

#include "game/audio/sound_playback.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, RequestRecordInstance, guest::kDataSegment);

namespace {
constexpr u32 kRequestRecordOpening = 3;
constexpr u32 kRequestRecordClosing = 5;
}  // namespace

void RequestRecord::Begin(u32 record, u32 category, u32 row) {
  if (record == 0) return;
  RegisteredObjectSecondary::SetCategory(record + offsetof(RequestRecord, secondary), category);
  RequestRecord* r = guest::View<RequestRecord>(record);
  r->row = row;
  r->secondary.active = 1;
  r->phase = 0;
  r->state = kRequestRecordOpening;
}

void RequestRecord::Finish(u32 record) {
  if (record == 0) return;
  if (guest::View<RequestRecord>(record)->finishCueFlag != 0) PlaySoundById(kRequestFinishCue);
  guest::View<RequestRecord>(record)->phase = 1;
  guest::View<RequestRecord>(record)->state = kRequestRecordClosing;
}

}  // namespace game
