// Reads a block of plain text line by line and splits each line into tokens separated by white
// space; each token can then be read as text, as an integer (decimal, "0x" hexadecimal or "0b"
// binary) or as a real number. A semicolon starts a comment that runs to the end of the line.
//
//   TokenReader::Construct(reader, data, size, 100);
//   while (TokenReader::ReadLine(reader) != -1) { ... TokenReader::GetInt(reader, 1) ... }
//   TokenReader::Destruct(reader);
//
// The reader never reads outside [data, data + size): a line keeps at most 511 filtered bytes and
// a token at most 31 characters, and tokens past the capacity are dropped.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// Bits of a token slot's flags; a word gets 1, a number 7, a hexadecimal number 11, a binary 19.
struct TokenFlags {
  static constexpr u32 Text = 1;     // the slot holds a token
  static constexpr u32 Integer = 2;  // read by the decimal conversion
  static constexpr u32 Real = 4;     // read as a real number
  static constexpr u32 Hex = 8;      // "0x" prefix
  static constexpr u32 Binary = 16;  // "0b" prefix
};

inline constexpr u32 kTokenTextSize = 32;   // 31 characters and the NUL
inline constexpr u32 kTokenLineSize = 512;  // 511 bytes and the NUL

struct TokenSlot {
  /*0x00*/ char text[kTokenTextSize];
  /*0x20*/ be<u32> flags;  // TokenFlags
};
GUEST_SIZE(TokenSlot, 36);

struct TokenReader {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<s32> capacity;  // token slots; 0 when the slot array could not be allocated
  /*0x008*/ be<u32> tokens;    // TokenSlot[capacity], an array block
  /*0x00C*/ u8 commentCharacter;
  /*0x00D*/ u8 pad_D[3];
  /*0x010*/ be<s32> dataSize;
  /*0x014*/ char line[kTokenLineSize];  // the current line after filtering
  /*0x214*/ be<s32> tokenCount;
  /*0x218*/ be<s32> consumed;
  /*0x21C*/ be<u32> lineCount;  // physical lines read, with or without tokens
  /*0x220*/ be<u32> cursor;     // the next byte of the data

  // A reader over `size` bytes at `data`, which the caller keeps alive, with room for `capacity`
  // tokens per line.
  static u32 Construct(u32 reader, u32 data, s32 size, s32 capacity);
  // Frees the slot array; not the reader, not the data.
  static void Destruct(u32 reader);

  // The token count of the next line that has a token, or -1 when the data is exhausted.
  static s32 ReadLine(u32 reader);
  // The text of token `index`, valid until the next ReadLine; 0 when there is no such token.
  static u32 GetString(u32 reader, s32 index);
  // The token's value by its prefix; 0 when there is no such token or it is not a number.
  static s32 GetInt(u32 reader, s32 index);
  // The decimal conversion of a number token; 0.0 for others.
  static f32 GetFloat(u32 reader, s32 index);
  // Sets the flags of slot `index` from its text (ReadLine's step once a token is complete).
  static void ClassifyToken(u32 reader, s32 index);
};
GUEST_OFFSET(TokenReader, line, 0x14);
GUEST_OFFSET(TokenReader, cursor, 0x220);
GUEST_SIZE(TokenReader, 0x224);

extern guest::ClassTable TokenReaderTable;

}  // namespace game
