#include "game/core/text_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/crt/memory.h"
#include "console/crt/string.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/utf8.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u8 kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr u32 kAmpersand = '&';

struct Entity {
  std::string_view name;  // with its closing semicolon
  char character;
};
constexpr Entity kEntities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
// An entity that is none of the five.
constexpr char kUnknownEntity = ' ';

TextReader* TextReaderAt(u32 reader) { return guest::View<TextReader>(reader); }

// The console bytes [address, address + size) seen from the host.
std::string_view Bytes(u32 address, u32 size) {
  return {reinterpret_cast<const char*>(guest::HostAddress(address)), size};
}

// One token of the data: a tag up to its ">" with the white space after it, or a text run up to
// the next "<".
struct Token {
  u32 length = 0;  // what the read position moves by
  u32 body = 0;    // a tag: the offset of its ">"; a text run: its length
  bool closed = false;  // the tag's ">" or the text's "<" lies inside the data
};

Token MeasureToken(std::string_view bytes) {
  if (bytes[0] == '<') {
    const size_t end = bytes.find('>', 1);
    if (end == std::string_view::npos) return {static_cast<u32>(bytes.size()), static_cast<u32>(bytes.size()), false};
    size_t length = end + 1;
    // White space and control characters after a tag are never character data; a NUL stops that.
    while (length < bytes.size() && bytes[length] != '\0' && static_cast<u8>(bytes[length]) <= 0x20) ++length;
    return {static_cast<u32>(length), static_cast<u32>(end), true};
  }
  const size_t end = bytes.find('<');
  if (end == std::string_view::npos) return {static_cast<u32>(bytes.size()), static_cast<u32>(bytes.size()), false};
  return {static_cast<u32>(end), static_cast<u32>(end), true};
}

// Copies at most kTextReaderMaxText bytes and a NUL into a reader buffer.
void CopyText(u32 buffer, std::string_view text) {
  const u32 kept = static_cast<u32>(std::min<size_t>(text.size(), kTextReaderMaxText));
  std::memcpy(guest::HostAddress(buffer), text.data(), kept);
  guest::Store8(buffer + kept, 0);
}

// CopyText of a part of the data at `offset`, saying so when it is cut.
void CopyDataText(u32 buffer, std::string_view text, const char* what, u32 offset) {
  if (text.size() > kTextReaderMaxText) {
    zix::CoreLog().warn("Text reader: the {} of {} bytes at offset {} is cut to {} bytes", what, text.size(), offset,
                        kTextReaderMaxText);
  }
  CopyText(buffer, text);
}

// Whether the character at `offset` of `text` is "&". Only a character whose sequence lies wholly
// inside the text is decoded.
bool IsAmpersand(std::string_view text, u32 address, size_t offset, u32 step) {
  if (step != LeadByteStepTable->step[static_cast<u8>(text[offset])]) return false;
  return static_cast<u32>(DecodeUtf8Char(address + static_cast<u32>(offset))) == kAmpersand;
}

// The decoded length of a text run: the bytes of its characters outside entities, and 1 for each
// entity. False when the run holds a NUL.
bool CountText(std::string_view text, u32 address, u32* count) {
  u32 total = 0;
  bool inEntity = false;
  size_t pos = 0;
  while (pos < text.size()) {
    if (inEntity) {
      inEntity = text[pos++] != ';';
    } else {
      const u32 step = CharacterStep(text, pos);
      inEntity = IsAmpersand(text, address, pos, step);
      total += step;
      pos += step;
    }
    if (pos < text.size() && text[pos] == '\0') return false;
  }
  *count = total;
  return true;
}

// Writes the `count` decoded bytes of a text run to `out`.
void DecodeText(std::string_view text, u32 address, u32 out, u32 count) {
  enum { kPlain, kEntityStart, kInEntity } state = kPlain;
  u32 written = 0;
  size_t in = 0;
  while (written < count) {
    if (state == kEntityStart) {
      const std::string_view rest = text.substr(in);
      char character = kUnknownEntity;
      for (const Entity& entity : kEntities) {
        if (rest.substr(0, entity.name.size()) == entity.name) {
          character = entity.character;
          break;
        }
      }
      guest::Store8(out + written++, static_cast<u8>(character));
      if (in >= text.size()) break;
      state = text[in++] == ';' ? kPlain : kInEntity;
      continue;
    }
    if (in >= text.size()) break;
    if (state == kInEntity) {
      if (text[in++] == ';') state = kPlain;
      continue;
    }
    const u32 step = CharacterStep(text, in);
    if (IsAmpersand(text, address, in, step)) {
      state = kEntityStart;
    } else {
      const u32 kept = std::min(step, count - written);
      std::memcpy(guest::HostAddress(out + written), text.data() + in, kept);
      written += kept;
    }
    in += step;
  }
}

// Fills the reader's fields from one token; 1 when it is a node.
u32 ParseToken(u32 reader, u32 p, const Token& token) {
  TextReader* r = TextReaderAt(reader);
  if (r->text != r->defaultText) {
    if (r->text != 0) FreeHeapBlock(r->text, 0);
    r->text = 0;
  }
  r->nodeType = TextNodeType::None;
  r->hasAttributes = 0;
  if (!token.closed) {
    const bool tag = guest::Load8(p) == '<';
    zix::CoreLog().warn("Text reader: the {} at offset {} of the {} bytes at {:08X} has no closing '{}'; reading ends",
                        tag ? "tag" : "text", p - r->data, r->size.get(), r->data.get(), tag ? '>' : '<');
    r->position = r->size.get();
    return 0;
  }
  const std::string_view bytes = Bytes(p, token.body);
  if (token.body > 0 && bytes[0] == '<') {
    const char kind = token.body > 1 ? bytes[1] : '>';
    if (kind == '?') {
      r->nodeType = TextNodeType::Instruction;
    } else if (kind == '/') {
      CopyDataText(r->nameBuffer, bytes.substr(2), "end tag name", p + 2 - r->data);
      r->nodeType = TextNodeType::EndTag;
    } else if (kind == '!') {
      r->nodeType = TextNodeType::Declaration;
    } else {
      // Only the space separates the name: tabs and line breaks, and a "/" before ">", belong to it.
      const size_t space = std::min(bytes.find(' ', 1), bytes.size());
      CopyDataText(r->nameBuffer, bytes.substr(1, space - 1), "tag name", p + 1 - r->data);
      if (space < bytes.size() && bytes.find('=', space + 1) != std::string_view::npos) {
        r->hasAttributes = 1;
        CopyDataText(r->attributeBuffer, bytes.substr(space), "attribute text", p + static_cast<u32>(space) - r->data);
      }
      r->nodeType = TextNodeType::StartTag;
    }
    return 1;
  }
  u32 count = 0;
  if (!CountText(bytes, p, &count)) return 0;
  u32 buffer = r->defaultText;
  if (count > kTextReaderMaxText) {
    buffer = TextReader::AllocBuffer(reader, count + 1);
    if (buffer == 0) return 0;
    r = TextReaderAt(reader);
  }
  console::crt::memset(buffer, 0, count + 1);
  DecodeText(bytes, p, buffer, count);
  r->text = buffer;
  r->nodeType = TextNodeType::Text;
  return 1;
}

}  // namespace

u32 TextReader::AllocBuffer(u32 reader, u32 bytes) {
  const bool topDown = TextReaderAt(reader)->topDown != 0;
  ThreadHeapScope scope(TextReaderAt(reader)->heapIndex, topDown ? kAllocateTopDown : kAllocateBottomUp);
  return topDown ? AllocateHeapUnits(HeapUnitsForBytes(bytes), 0) : AllocateHeapBlock(bytes, 0);
}

void TextReader::Init(u32 reader, u32 data, u32 size) {
  TextReader* r = TextReaderAt(reader);
  r->heapIndex = GetThreadHeapIndex();
  r->topDown = IsThreadAllocationBottomUp() == 1 ? 0 : 1;
  r->nodeType = TextNodeType::None;
  r->hasAttributes = 0;
  r->data = data;
  r->size = size;
  r->position = 0;
  r->ownsData = 0;
  r->text = 0;
  for (u32 offset : {offsetof(TextReader, nameBuffer), offsetof(TextReader, attributeBuffer),
                     offsetof(TextReader, valueBuffer), offsetof(TextReader, defaultText)}) {
    const u32 buffer = AllocBuffer(reader, kTextReaderBufferSize);
    if (buffer != 0) guest::Store8(buffer, 0);
    guest::Store32(reader + offset, buffer);
  }
}

u32 TextReader::ReadNode(u32 reader) {
  TextReader* r = TextReaderAt(reader);
  if (r->position >= r->size) return 0;
  if (r->data == 0 || r->nameBuffer == 0 || r->attributeBuffer == 0 || r->valueBuffer == 0 || r->defaultText == 0) {
    return 0;
  }
  u32 position = r->position;
  if (position == 0 && r->size >= sizeof(kByteOrderMark) &&
      Bytes(r->data, sizeof(kByteOrderMark)) ==
          std::string_view(reinterpret_cast<const char*>(kByteOrderMark), sizeof(kByteOrderMark))) {
    position = sizeof(kByteOrderMark);
    r->position = position;
    if (position >= r->size) return 0;
  }
  const u32 p = r->data + position;
  const Token token = MeasureToken(Bytes(p, r->size - position));
  r->position = position + token.length;
  return ParseToken(reader, p, token);
}

u32 TextReader::GetAttribute(u32 reader, u32 name) {
  const TextReader* r = TextReaderAt(reader);
  if (r->attributeBuffer == 0 || r->valueBuffer == 0 || name == 0) return 0;
  const u32 valueBuffer = r->valueBuffer;
  u32 cursor = r->attributeBuffer;
  u32 candidate = 0;
  for (;;) {
    if (candidate != 0) FreeHeapBlock(candidate, 0);
    candidate = 0;
    if (guest::Load8(cursor) == 0) return 0;
    while (guest::Load8(cursor) == ' ') ++cursor;
    const u32 equals = console::crt::strchr(cursor, '=');
    if (equals == 0) return 0;
    // The candidate name runs exactly up to the "=": a space before it stays part of it.
    candidate = AllocBuffer(reader, equals - cursor + 1);
    if (candidate == 0) return 0;
    console::crt::memcpy(candidate, cursor, equals - cursor);
    guest::Store8(candidate + (equals - cursor), 0);
    // Past the quoted value; only double quotes are known here.
    cursor = equals;
    if (const u32 open = console::crt::strchr(cursor, '"'); open != 0) {
      cursor = open + 1;
      if (const u32 close = console::crt::strchr(cursor, '"'); close != 0) cursor = close + 1;
    }
    while (guest::Load8(cursor) != ' ' && guest::Load8(cursor) != 0) ++cursor;
    if (console::crt::strcmp(candidate, name) != 0) continue;
    FreeHeapBlock(candidate, 0);
    // The first double quote after the "=" opens the value, a single quote only when there is none.
    u32 open = console::crt::strchr(equals, '"');
    if (open == 0) open = console::crt::strchr(equals, '\'');
    if (open == 0) return 0;
    u32 close = console::crt::strchr(open + 1, '"');
    if (close == 0) close = console::crt::strchr(open + 1, '\'');
    if (close == 0) return 0;
    // A value lies inside the attribute text, so it always fits.
    CopyText(valueBuffer, Bytes(open + 1, close - open - 1));
    return valueBuffer;
  }
}

void TextReader::Close(u32 reader) {
  TextReader* r = TextReaderAt(reader);
  r->position = 0;
  r->nodeType = TextNodeType::None;
  if (r->text != 0 && r->text != r->defaultText) FreeHeapBlock(r->text, 0);
  r->text = 0;
  for (u32 offset : {offsetof(TextReader, defaultText), offsetof(TextReader, nameBuffer),
                     offsetof(TextReader, attributeBuffer), offsetof(TextReader, valueBuffer)}) {
    FreeHeapBlock(guest::Load32(reader + offset), 0);
    guest::Store32(reader + offset, 0);
  }
  r->size = 0;
  if (r->ownsData == 1) {
    if (r->data != 0) FreeHeapBlock(r->data, 0);
    r->data = 0;
    r->ownsData = 0;
  }
}

void TextReader::Destruct(u32 reader) { Close(reader); }

}  // namespace game
