#include "game/core/token_reader.h"

#include <algorithm>

#include "console/crt/convert.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {

constexpr u8 kCommentCharacter = ';';
// A lead byte of a double-byte pair, held back with the byte after it.
constexpr u8 kLeadByteBit = 0x80;
// The double-byte ideographic space, which reads as a space.
constexpr u8 kIdeographicSpaceLead = 0x81;
constexpr u8 kIdeographicSpaceTrail = 0x40;

TokenReader* TokenReaderAt(u32 reader) { return guest::View<TokenReader>(reader); }

TokenSlot* Slot(u32 reader, s32 index) {
  return guest::View<TokenSlot>(TokenReaderAt(reader)->tokens + static_cast<u32>(index) * sizeof(TokenSlot));
}

bool IsToken(u32 reader, s32 index) { return index >= 0 && index < TokenReaderAt(reader)->tokenCount; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Filters the next physical line into the line buffer: comments dropped, tabs read as spaces,
// leading and repeated spaces dropped, double-byte pairs reduced to their second byte. Bytes past
// the buffer's 511 are consumed and dropped. Returns the line's length.
u32 FilterLine(u32 reader, s32 available, bool* cut) {
  TokenReader* r = TokenReaderAt(reader);
  u32 cursor = r->cursor;
  s32 consumed = r->consumed;
  u32 length = 0;
  bool afterSpace = true;  // the line starts as if after a space
  bool inComment = false;
  auto take = [&] {
    const u8 byte = guest::Load8(cursor);
    ++cursor;
    ++consumed;
    --available;
    return byte;
  };
  auto store = [&](u8 byte) {
    if (length < kTokenLineSize - 1) {
      r->line[length++] = static_cast<char>(byte);
    } else {
      *cut = true;
    }
  };
  while (available > 0) {
    u8 byte = take();
    if (byte == '\n') break;
    if (byte == '\r') {
      // The line feed of a CR LF pair, whatever it is, when the data has one more byte.
      if (available > 0) take();
      break;
    }
    if (byte == r->commentCharacter) {
      inComment = true;
      continue;
    }
    if (inComment) continue;
    if (byte == '\t') byte = ' ';
    if ((byte & kLeadByteBit) != 0) {
      // The lead byte is not stored and counts as a space; the byte after it is stored as it is,
      // but the ideographic space becomes a space, which the collapsing then drops.
      afterSpace = true;
      if (available == 0) break;
      const u8 trail = take();
      if (byte == kIdeographicSpaceLead && trail == kIdeographicSpaceTrail) continue;
      store(trail);
      afterSpace = trail == ' ';
      continue;
    }
    if (byte == ' ') {
      if (!afterSpace) store(' ');
      afterSpace = true;
      continue;
    }
    store(byte);
    afterSpace = false;
  }
  r->cursor = cursor;
  r->consumed = consumed;
  if (length > 0 && r->line[length - 1] == ' ') --length;
  r->line[length] = '\0';
  return length;
}

// Splits the filtered line into the slots: each run of non-space bytes is a token, cut at 31
// characters; tokens past the capacity are dropped.
void SplitLine(u32 reader, u32 length, u32 lineNumber) {
  TokenReader* r = TokenReaderAt(reader);
  const s32 capacity = r->capacity;
  bool longToken = false;
  bool dropped = false;
  u32 i = 0;
  while (i < length) {
    if (r->line[i] == ' ') {
      ++i;
      continue;
    }
    const u32 start = i;
    while (i < length && r->line[i] != ' ') ++i;
    const s32 index = r->tokenCount;
    if (index >= capacity) {
      dropped = true;
      continue;
    }
    TokenSlot* slot = Slot(reader, index);
    const u32 kept = std::min<u32>(i - start, kTokenTextSize - 1);
    longToken |= kept < i - start;
    std::copy_n(r->line + start, kept, slot->text);
    slot->text[kept] = '\0';
    TokenReader::ClassifyToken(reader, index);
    r->tokenCount = index + 1;
  }
  if (longToken) {
    zix::CoreLog().warn("Token reader: line {} has a token of more than {} characters; it is cut", lineNumber,
                        kTokenTextSize - 1);
  }
  if (dropped) {
    zix::CoreLog().warn("Token reader: line {} has more than {} tokens; the rest are dropped", lineNumber, capacity);
  }
}

}  // namespace

u32 TokenReader::Construct(u32 reader, u32 data, s32 size, s32 capacity) {
  TokenReader* r = TokenReaderAt(reader);
  r->classTable = TokenReaderTable.address();
  r->dataSize = size;
  r->cursor = data;
  r->commentCharacter = kCommentCharacter;
  r->tokenCount = 0;
  r->consumed = 0;
  r->lineCount = 0;
  u32 tokens = 0;
  if (capacity > 0 && static_cast<u64>(capacity) * sizeof(TokenSlot) <= 0xFFFF'FFFFull) {
    tokens = OperatorNewArray(static_cast<u32>(capacity) * sizeof(TokenSlot));
  }
  // Without slots every token is past the capacity.
  r = TokenReaderAt(reader);
  r->tokens = tokens;
  r->capacity = tokens != 0 ? capacity : 0;
  return reader;
}

void TokenReader::Destruct(u32 reader) {
  TokenReader* r = TokenReaderAt(reader);
  r->classTable = TokenReaderTable.address();
  if (r->tokens != 0) {
    FreeHeapBlock(r->tokens, kHeapBlockArray);
    r->tokens = 0;
  }
}

s32 TokenReader::ReadLine(u32 reader) {
  TokenReader* r = TokenReaderAt(reader);
  if (r->consumed >= r->dataSize) return -1;
  for (;;) {
    r->tokenCount = 0;
    r->line[0] = '\0';
    for (s32 i = 0; i < r->capacity; ++i) {
      TokenSlot* slot = Slot(reader, i);
      slot->flags = 0;
      slot->text[0] = '\0';
    }
    const s32 available = r->dataSize - r->consumed;
    if (available <= 0) return -1;
    const u32 lineNumber = r->lineCount + 1;
    bool cut = false;
    const u32 length = FilterLine(reader, available, &cut);
    if (cut) {
      zix::CoreLog().warn("Token reader: line {} has more than {} bytes; the rest is dropped", lineNumber,
                          kTokenLineSize - 1);
    }
    SplitLine(reader, length, lineNumber);
    r->lineCount = lineNumber;
    if (r->tokenCount != 0) return r->tokenCount;
  }
}

void TokenReader::ClassifyToken(u32 reader, s32 index) {
  if (index < 0 || index >= TokenReaderAt(reader)->capacity) return;
  TokenSlot* slot = Slot(reader, index);
  if (index < TokenReaderAt(reader)->tokenCount) {
    slot->flags = 0;
    return;
  }
  const char* t = slot->text;
  u32 flags = 0;
  if (IsDigit(t[0]) || t[0] == '-' || t[0] == '.') flags = TokenFlags::Text | TokenFlags::Integer | TokenFlags::Real;
  if (t[0] == '0' && t[1] != '\0' && t[2] != '\0') {
    if (t[1] == 'x' || t[1] == 'X') flags = (flags & (TokenFlags::Text | TokenFlags::Integer)) | TokenFlags::Hex;
    if (t[1] == 'b' || t[1] == 'B') flags = (flags & ~TokenFlags::Real) + TokenFlags::Binary;
  }
  slot->flags = flags | TokenFlags::Text;
}

u32 TokenReader::GetString(u32 reader, s32 index) {
  if (!IsToken(reader, index) || (Slot(reader, index)->flags & TokenFlags::Text) == 0) return 0;
  return TokenReaderAt(reader)->tokens + static_cast<u32>(index) * sizeof(TokenSlot);
}

s32 TokenReader::GetInt(u32 reader, s32 index) {
  if (!IsToken(reader, index)) return 0;
  const TokenSlot* slot = Slot(reader, index);
  const u32 flags = slot->flags;
  const char* t = slot->text;
  if ((flags & TokenFlags::Hex) != 0) {
    u32 value = 0;
    for (const char* c = t + 2; *c != '\0'; ++c) {
      u32 digit;
      if (IsDigit(*c)) {
        digit = static_cast<u32>(*c - '0');
      } else if (*c >= 'a' && *c <= 'f') {
        digit = static_cast<u32>(*c - 'a' + 10);
      } else if (*c >= 'A' && *c <= 'F') {
        digit = static_cast<u32>(*c - 'A' + 10);
      } else {
        continue;
      }
      value = value * 16 + digit;
    }
    return static_cast<s32>(value);
  }
  if ((flags & TokenFlags::Binary) != 0) {
    u32 value = 0;
    for (const char* c = t + 2; *c != '\0'; ++c) {
      if (*c == '0' || *c == '1') value = value * 2 + static_cast<u32>(*c - '0');
    }
    return static_cast<s32>(value);
  }
  if ((flags & TokenFlags::Integer) != 0) return console::crt::atol(guest::AddressOf(t));
  return 0;
}

f32 TokenReader::GetFloat(u32 reader, s32 index) {
  if (!IsToken(reader, index) || (Slot(reader, index)->flags & TokenFlags::Real) == 0) return 0.0f;
  return static_cast<f32>(console::crt::strtod(GetString(reader, index), 0));
}

GUEST_FUNCTION_AUTO(TokenReader::Destruct);
// The reader's only virtual operation is its destructor, which does not free the reader.
GUEST_CLASS_TABLE(TokenReaderTable, {TokenReader::Destruct});

}  // namespace game
