#include "game/screens/hmcl/hmcl_text.h"

#include "game/core/localized_string_table.h"
#include "game/flow/hmcl.h"
#include "game/framework/draw/text_element.h"
#include "game/render/text_label.h"
#include "game/screens/hmcl/hmcl_data.h"
#include "game/screens/hmcl/hmcl_element.h"
#include "game/system/utf8.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// A character's bytes as the step table gives them; 0 for an invalid lead byte. A character cut
// short by the terminator ends at it: `whole` is false then.
struct HmclCharacter {
  u32 step;
  bool whole;
};

HmclCharacter CharacterAt(u32 at) {
  const u32 step = LeadByteStepTable->step[guest::Load8(at)];
  for (u32 i = 1; i < step; ++i) {
    if (guest::Load8(at + i) == 0) return {i, false};
  }
  return {step, true};
}

}  // namespace

s32 CopyCharacters(u32 destination, s32 capacity, u32 source, s32 skip, s32 maximum) {
  if (destination == 0 || source == 0 || capacity <= 0) return -1;
  u32 at = source;
  for (s32 i = 0; i < skip && guest::Load8(at) != 0; ++i) {
    const HmclCharacter c = CharacterAt(at);
    if (c.step == 0) return 0;
    at += c.step;
  }
  if (guest::Load8(at) == 0) {
    guest::Store8(destination, 0);
    return 1;
  }
  const u32 room = static_cast<u32>(capacity);
  u32 written = 0;
  s32 count = 0;
  bool capacityEnded = false;
  while (count < maximum && guest::Load8(at) != 0) {
    const HmclCharacter c = CharacterAt(at);
    if (!c.whole) break;  // the text ends inside the character
    // An invalid character still takes the byte of its '*'.
    const u32 bytes = c.step == 0 ? 1 : c.step;
    if (written + bytes >= room) {
      capacityEnded = true;
      break;
    }
    if (c.step == 0) {
      guest::Store8(destination + written, '*');
    } else {
      for (u32 i = 0; i < c.step; ++i) guest::Store8(destination + written + i, guest::Load8(at + i));
    }
    written += bytes;
    at += bytes;
    ++count;
  }
  guest::Store8(destination + written, 0);
  return capacityEnded ? count : count + 1;
}

void CopyLeadingCharacters(u32 destination, s32 capacity, u32 source, s32 maximum) {
  if (destination != 0 && capacity > 0) guest::Store8(destination, 0);
  CopyCharacters(destination, capacity, source, 0, maximum);
}

s32 MeasureHostText(u32 element, u32 text, u32 measuring) {
  const u32 record = GetHostTextRecord(0);
  if (record == 0) return 0;
  // The record's fixed pitch is its mode word, its one-line flag its line word.
  const s32 savedPitch = TextLabelAt(record)->fixedPitch;
  if (measuring == 1) TextLabelAt(record)->fixedPitch = 0;
  TextLabel::GiveNarrowText(record, text);
  const u32 savedLine = TextLabelAt(record)->spare;
  TextLabelAt(record)->spare = 0;
  const HmclElement* e = guest::View<HmclElement>(element);
  TextLabel::SetScale(record, e->scaleX, e->scaleY, *DefaultElementScale);
  const s32 width = TextLabel::GetTextWidth(record);
  if (measuring == 1) TextLabelAt(record)->fixedPitch = savedPitch;
  TextLabelAt(record)->spare = savedLine;
  // The measured text may live in an element's buffer: the record keeps no pointer into it.
  TextLabel::GiveNarrowText(record, SlotEmptyText.address());
  return width;
}

u32 HmclLocalizedText(u32 id) {
  const u32 strings = *LocalizedStringTablePtr;
  return strings != 0 ? guest::CallVirtual<u32>(strings, kLocalizedStringGetStringSlot, id) : 0;
}

}  // namespace game
