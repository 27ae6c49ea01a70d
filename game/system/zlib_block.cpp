#include "game/system/zlib_block.h"

#include <zlib.h>

#include <cstring>

#include "game/system/little_endian.h"
#include "game/system/zlib_allocator.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The host library calls these with host pointers; the memory itself is console heap memory.
voidpf ConsoleZalloc(voidpf, uInt items, uInt size) {
  const u32 address = ZlibAllocCallback(0, items, size);
  return address == 0 ? Z_NULL : guest::HostAddress(address);
}

void ConsoleZfree(voidpf, voidpf address) {
  if (address != Z_NULL) ZlibFreeCallback(0, guest::AddressOf(address));
}

// Inflates everything that is there, then finishes until the destination is full or the stream
// has ended. The last inflate result is left in `result` for the log.
bool InflateAll(z_stream& stream, u32 destinationSize, int& result) {
  while (stream.avail_in != 0) {
    result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) return false;
  }
  while (stream.total_out < destinationSize) {
    result = inflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END) return true;
    if (result != Z_OK) return false;
  }
  return true;
}

}  // namespace

u32 DecompressZlibBlock(u32 destination, u32 destinationSize, u32 source, u32 storedSize) {
  auto& log = zix::SystemLog();
  if (storedSize < kZlibHeaderSize || !guest::RangeFits(source, storedSize)) {
    log.error("ZLIB entry at {:08X}: {} bytes cannot hold its {}-byte header", source, storedSize,
              kZlibHeaderSize);
    return 0;
  }
  const u8* in = guest::HostAddress(source);
  if (std::memcmp(in, "ZLIB", 4) != 0) {
    log.error("ZLIB entry at {:08X}: no \"ZLIB\" magic", source);
    return 0;
  }
  const u16 version = ReadLE16(in + 4);
  if (version != kZlibEntryVersion) {
    log.error("ZLIB entry at {:08X}: zlib version {:04X}, expected {:04X}", source, version, kZlibEntryVersion);
    return 0;
  }
  const u32 packedSize = ReadLE32(in + 8);
  if (packedSize > storedSize - kZlibHeaderSize) {
    log.error("ZLIB entry at {:08X}: a {}-byte stream does not fit in {} stored bytes", source, packedSize,
              storedSize);
    return 0;
  }
  if (!guest::RangeFits(destination, destinationSize)) {
    log.error("ZLIB entry at {:08X}: destination {:08X} + {} leaves console memory", source, destination,
              destinationSize);
    return 0;
  }

  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(in + kZlibHeaderSize);
  stream.avail_in = packedSize;
  stream.next_out = guest::HostAddress(destination);
  stream.avail_out = destinationSize;
  stream.zalloc = ConsoleZalloc;
  stream.zfree = ConsoleZfree;
  stream.opaque = Z_NULL;
  int result = inflateInit(&stream);
  if (result != Z_OK) {
    log.error("ZLIB entry at {:08X}: inflate cannot start ({})", source, result);
    return 0;
  }
  const bool inflated = InflateAll(stream, destinationSize, result);
  if (!inflated) {
    log.error("ZLIB entry at {:08X}: inflate failed ({}{}{}) after {} of {} bytes", source, result,
              stream.msg != nullptr ? ": " : "", stream.msg != nullptr ? stream.msg : "", stream.total_out,
              destinationSize);
  }
  inflateEnd(&stream);
  return inflated ? 1 : 0;
}

}  // namespace game
