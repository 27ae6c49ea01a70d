#include "game/entity/data/binary_stream_reader.h"

#include <bit>

#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

BinaryStreamReader* StreamReaderAt(u32 reader) { return guest::View<BinaryStreamReader>(reader); }

// The `width` bytes at the position, least significant first; 0 when the reader has no buffer or
// the stream ends before them (the callers read fixed sequences: a short stream reads as zeros).
u32 ReadStreamBytes(u32 reader, u32 width) {
  BinaryStreamReader* r = StreamReaderAt(reader);
  const u32 position = r->position;
  if (r->buffer == 0 || static_cast<u64>(position) + width > r->size) return 0;
  const u8* bytes = guest::HostAddress(r->buffer + position);
  u32 value = 0;
  for (u32 i = 0; i < width; ++i) value |= static_cast<u32>(bytes[i]) << (8 * i);
  r->position = position + width;
  return value;
}

}  // namespace

void BinaryStreamReader::Init(u32 reader, u32 buffer, u32 size) {
  BinaryStreamReader* r = StreamReaderAt(reader);
  r->buffer = buffer;
  r->position = 0;
  r->size = size;
}

u32 BinaryStreamReader::ReadU8(u32 reader) { return ReadStreamBytes(reader, 1); }

u32 BinaryStreamReader::ReadU16(u32 reader) { return ReadStreamBytes(reader, 2); }

u32 BinaryStreamReader::ReadU32(u32 reader) { return ReadStreamBytes(reader, 4); }

f32 BinaryStreamReader::ReadFloat(u32 reader) { return std::bit_cast<f32>(ReadStreamBytes(reader, 4)); }

u32 BinaryStreamReader::GetCurrentPointer(u32 reader) {
  const BinaryStreamReader* r = StreamReaderAt(reader);
  return r->buffer != 0 ? r->buffer + r->position : 0;
}

}  // namespace game
