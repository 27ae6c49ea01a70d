#include "console/audio/audio_objects.h"

#include <map>
#include <utility>

#include "console/sysapi/memory_defaults.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::audio {
namespace {

// The block holds the kind, so that a look at console memory tells what an address is.
constexpr u32 kObjectBlockSize = 16;
constexpr u32 kObjectAttributes = sysapi::kXMemZeroBit | (kAudioAllocatorId << 16);

struct LiveObject {
  AudioObjectKind kind;
  std::shared_ptr<void> object;
};

struct Book {
  std::mutex mutex;
  std::map<u32, LiveObject> objects;
};

// Never destroyed: objects with threads of their own must not be torn down by the exit handlers
// while a title that was never shut down still runs them.
Book& Objects() {
  static Book* book = [] {
    auto* created = new Book;
    guest::AddResetHook([created] {
      std::map<u32, LiveObject> gone;
      {
        std::lock_guard lock(created->mutex);
        gone.swap(created->objects);
      }
    });
    return created;
  }();
  return *book;
}

}  // namespace

u32 NewAudioObject(AudioObjectKind kind, std::shared_ptr<void> object) {
  const u32 block = sysapi::LibraryAlloc(kObjectBlockSize, kObjectAttributes);
  if (block == 0) {
    zix::AudioLog().error("Audio: no console memory for an object block");
    return 0;
  }
  guest::Store32(block, static_cast<u32>(kind));
  Book& book = Objects();
  std::lock_guard lock(book.mutex);
  book.objects[block] = {kind, std::move(object)};
  return block;
}

std::shared_ptr<void> FindAudioObject(u32 address, AudioObjectKind kind) {
  Book& book = Objects();
  std::lock_guard lock(book.mutex);
  const auto found = book.objects.find(address);
  if (found == book.objects.end() || found->second.kind != kind) return nullptr;
  return found->second.object;
}

bool DeleteAudioObject(u32 address, AudioObjectKind kind) {
  std::shared_ptr<void> gone;
  {
    Book& book = Objects();
    std::lock_guard lock(book.mutex);
    const auto found = book.objects.find(address);
    if (found == book.objects.end() || found->second.kind != kind) return false;
    gone = std::move(found->second.object);
    book.objects.erase(found);
  }
  guest::Store32(address, 0);
  sysapi::LibraryFree(address, kObjectAttributes);
  return true;
}

}  // namespace console::audio
