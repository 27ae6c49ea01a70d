#include "runtime/image/image_data.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "runtime/memory/memory_map.h"

namespace guest {

ImageDatum::ImageDatum(const char* name, u32 address, u32 size, u32 alignment)
    : ImageDatum(ImageDataRegistry::Global(), name, address, size, alignment) {}

ImageDatum::ImageDatum(ImageDataRegistry& registry, const char* name, u32 address, u32 size, u32 alignment)
    : name_(name), address_(address), size_(size), alignment_(alignment < 4 ? 4 : alignment), fixed_(address != 0) {
  registry.Add(this);
}

ImageDataRegistry& ImageDataRegistry::Global() {
  // Never destroyed: data registers itself from static initialisers of every library.
  static auto* registry = new ImageDataRegistry();
  return *registry;
}

void ImageDataRegistry::Add(ImageDatum* datum) {
  data_.push_back(datum);
  laid_out_ = false;
}

bool ImageDataRegistry::Layout(std::string* error) {
  if (laid_out_) return true;
  auto fail = [&](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
  };

  std::vector<ImageDatum*> placed;
  std::vector<ImageDatum*> segment;
  for (ImageDatum* d : data_) (d->fixed() ? placed : segment).push_back(d);

  std::sort(segment.begin(), segment.end(),
            [](const ImageDatum* a, const ImageDatum* b) { return std::strcmp(a->name(), b->name()) < 0; });
  u64 cursor = map::kDataSegmentBase;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (i > 0 && std::strcmp(segment[i]->name(), segment[i - 1]->name()) == 0) {
      return fail(fmt::format("image datum {} is declared twice without an address", segment[i]->name()));
    }
    ImageDatum* d = segment[i];
    cursor = (cursor + d->alignment() - 1) & ~static_cast<u64>(d->alignment() - 1);
    if (cursor + d->size() > map::kDataSegmentEnd) return fail("the project data segment is full");
    d->address_ = static_cast<u32>(cursor);
    cursor += d->size();
    placed.push_back(d);
  }

  std::sort(placed.begin(), placed.end(),
            [](const ImageDatum* a, const ImageDatum* b) { return a->address() < b->address(); });
  for (size_t i = 0; i < placed.size(); ++i) {
    const ImageDatum* d = placed[i];
    if (d->address() < map::kNullGuardEnd || !RangeFits(d->address(), d->size())) {
      return fail(fmt::format("image datum {} at {:08X} is outside console memory", d->name(), d->address()));
    }
    if (i > 0) {
      const ImageDatum* prev = placed[i - 1];
      if (static_cast<u64>(prev->address()) + prev->size() > d->address()) {
        return fail(fmt::format("image data {} ({:08X}) and {} ({:08X}) overlap", prev->name(), prev->address(),
                                d->name(), d->address()));
      }
    }
  }
  laid_out_ = true;
  return true;
}

bool ImageDataRegistry::WriteAll(std::string* error) {
  if (!Layout(error)) return false;
  for (const ImageDatum* d : data_) {
    if (!d->Write(HostAddress(d->address()), error)) return false;
  }
  return true;
}

bool WriteImageData(std::string* error) { return ImageDataRegistry::Global().WriteAll(error); }

}  // namespace guest
