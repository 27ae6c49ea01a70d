// A small pull reader for XML-like markup held in memory: each ReadNode reads one node — a start
// tag with its name and attribute text, an end tag with its name, a run of character data with
// the five predefined entities decoded, or a declaration or instruction that is only recognised.
// Attribute values are looked up by name on demand. It is not a conforming XML parser: no
// namespaces, CDATA sections, character references, nesting checks or error reports.
//
//   TextReader::Init(reader, data, size);
//   while (TextReader::ReadNode(reader) != 0) { switch (guest::View<TextReader>(reader)->nodeType) ... }
//   TextReader::Close(reader);
//
// Reading never passes the data's end: a tag without its ">" or a text run without its "<" ends
// the reading. Names and attribute texts keep their first 1024 bytes.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

enum class TextNodeType : u32 {
  Declaration = 2,  // "<!" ... ">": comments, document type declarations
  StartTag = 6,
  EndTag = 7,
  None = 10,  // no node
  Text = 14,
  Instruction = 16,  // "<?" ... ">"
};

// Every buffer holds at most this many bytes of text and a NUL.
inline constexpr u32 kTextReaderMaxText = 1024;
inline constexpr u32 kTextReaderBufferSize = kTextReaderMaxText + 1;

struct TextReader {
  /*0x00*/ be<u32> heapIndex;  // the heap of the reader's buffers: the thread's at Init
  /*0x04*/ be<u32> topDown;    // 1 when the thread allocated top-down at Init
  /*0x08*/ be<TextNodeType> nodeType;
  /*0x0C*/ be<u32> nameBuffer;       // the name of the last start or end tag
  /*0x10*/ be<u32> text;             // the last text node: defaultText, a buffer of its own, or 0
  /*0x14*/ be<u32> attributeBuffer;  // the attribute text of the last start tag with "="
  /*0x18*/ be<u32> valueBuffer;      // the last value GetAttribute found
  /*0x1C*/ be<u32> data;
  /*0x20*/ be<u32> size;
  /*0x24*/ be<u32> position;       // offset of the next token
  /*0x28*/ be<u32> hasAttributes;  // 1 when the last node was a start tag with "=" after its name
  /*0x2C*/ be<u32> defaultText;    // serves text nodes of up to 1024 bytes
  /*0x30*/ be<u32> ownsData;       // 1: Close frees the data

  // A reader over `size` bytes at `data`, which the caller keeps alive. A reader whose buffers
  // could not all be allocated reads nothing.
  static void Init(u32 reader, u32 data, u32 size);
  // 1 when a node was read, 0 at the end of the data.
  static u32 ReadNode(u32 reader);
  // The value buffer holding the value of attribute `name` of the last start tag that had
  // attributes, or 0 when it has none of that name.
  static u32 GetAttribute(u32 reader, u32 name);
  // Frees every buffer (and the data when the reader owns it); reading needs a new Init.
  static void Close(u32 reader);
  static void Destruct(u32 reader);
  // `bytes` as a plain block in the reader's heap and direction; 0 when the heap has no room.
  static u32 AllocBuffer(u32 reader, u32 bytes);
};
GUEST_OFFSET(TextReader, defaultText, 0x2C);
GUEST_SIZE(TextReader, 52);

}  // namespace game
