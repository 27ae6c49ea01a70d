// Text handling of the HMCl display elements: a character-counting copy of multi-byte text (each
// character as long as its lead byte's step in the system layer's step table; a lead byte with
// step 0 is invalid), and the measuring of a text with the component host's text record.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Copies at most `maximum` characters of `source`, after skipping `skip` of them, into
// `destination` of `capacity` bytes, always terminated. An invalid character is copied as one '*'
// for one source byte. Answers -1 without a destination, a source or room for the terminator; 0
// when the skip meets an invalid character (nothing written); else the characters copied, plus 1
// when the maximum or the end of the source ended the copy rather than the capacity.
s32 CopyCharacters(u32 destination, s32 capacity, u32 source, s32 skip, s32 maximum);
// The same from the start of the source, the destination emptied first.
void CopyLeadingCharacters(u32 destination, s32 capacity, u32 source, s32 maximum);

// The width of `text` in the host's first text record at the element's text scale; 0 without the
// record. `measuring` 1 measures without the record's fixed pitch.
s32 MeasureHostText(u32 element, u32 text, u32 measuring);

// The localized text of `id`, 0 without the string table.
u32 HmclLocalizedText(u32 id);

}  // namespace game
