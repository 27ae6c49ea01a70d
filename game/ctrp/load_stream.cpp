#include "game/ctrp/load_stream.h"

#include <cstring>

#include "game/core/heap.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
constexpr u32 kStreamArenaAlignment = 16;
constexpr u32 kStreamArenaKind = 0;
constexpr u32 kStreamTagBytes = 8;
}  // namespace

void CtrpLoadStream::Init(u32 data, u32 size) {
  readPointer = data;
  bytesLeft = size;
  blockStart = data;
}

u32 CtrpLoadStream::Read(u32 count, u32 destination) {
  if (count > bytesLeft) return 0;
  std::memmove(guest::HostAddress(destination), guest::HostAddress(readPointer), count);
  readPointer += count;
  bytesLeft -= count;
  return 1;
}

bool CtrpLoadStream::ReadHost(u32 count, void* destination) {
  if (count > bytesLeft) return false;
  std::memcpy(destination, guest::HostAddress(readPointer), count);
  readPointer += count;
  bytesLeft -= count;
  return true;
}

bool CtrpLoadStream::ReadTag(const char* tag, bool& ended) {
  char read[kStreamTagBytes + 1] = {};
  ended = !ReadHost(kStreamTagBytes, read);
  return !ended && std::strcmp(read, tag) == 0;
}

bool CtrpLoadStream::ReserveArena(u32 size) {
  const u32 arena = AllocateHeapBlockAligned(size, kStreamArenaAlignment, kStreamArenaKind);
  if (arena == 0) return false;
  std::memset(guest::HostAddress(arena), 0, size);
  arenaStart = arena;
  arenaPointer = arena;
  arenaBytesLeft = size;
  return true;
}

u32 CtrpLoadStream::TakeArena(u64 size) {
  if (size % 4 != 0 || size > arenaBytesLeft) return 0;
  const u32 taken = arenaPointer;
  arenaPointer += static_cast<u32>(size);
  arenaBytesLeft -= static_cast<u32>(size);
  return taken;
}

}  // namespace game
