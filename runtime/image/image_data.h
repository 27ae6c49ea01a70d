// Values the console code read from its image: global words, constants, tables, texts and class
// tables. Each is declared once where it belongs and lives in console memory at its console
// address (or in the project's data segment when it has none):
//
//   GUEST_GLOBAL(be<u32>, LocalizedStringTableInstance, 0x8247C878);          // zero-filled
//   GUEST_CONST(be<f32>, ColourComponentScale, 0x82004F64, 1.0f / 255.0f);
//   GUEST_DATA(char[6], GreetingText, guest::kDataSegment, "hello");
//
// WriteImageData() writes every declared datum into console memory: at start-up and in every test
// fixture, so the game behaves the same in both.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/memory/guest_memory.h"

namespace guest {

// The address argument for data without a console address: it is placed in the data segment.
inline constexpr u32 kDataSegment = 0;

class ImageDataRegistry;

class ImageDatum {
 public:
  // Registers with the global registry (static declarations).
  ImageDatum(const char* name, u32 address, u32 size, u32 alignment);
  // Registers with the given registry (tests).
  ImageDatum(ImageDataRegistry& registry, const char* name, u32 address, u32 size, u32 alignment);
  virtual ~ImageDatum() = default;
  ImageDatum(const ImageDatum&) = delete;
  ImageDatum& operator=(const ImageDatum&) = delete;

  // The console address; for data-segment data valid once the registry was laid out.
  u32 address() const { return address_; }
  const char* name() const { return name_; }
  u32 size() const { return size_; }
  u32 alignment() const { return alignment_; }
  bool fixed() const { return fixed_; }

  // Writes the initial contents to `dest` (the host address of address()).
  virtual bool Write(u8* dest, std::string* error) const = 0;

 private:
  friend class ImageDataRegistry;
  const char* name_;
  u32 address_;
  u32 size_;
  u32 alignment_;
  bool fixed_;
};

class ImageDataRegistry {
 public:
  static ImageDataRegistry& Global();

  void Add(ImageDatum* datum);

  // Places data-segment data (in sorted name order, so addresses are stable) and checks that
  // nothing overlaps or leaves its range. Idempotent until a datum is added.
  bool Layout(std::string* error);

  // Lays out if needed, then writes every datum into console memory.
  bool WriteAll(std::string* error);

 private:
  std::vector<ImageDatum*> data_;
  bool laid_out_ = false;
};

// Writes the global registry's data into console memory.
bool WriteImageData(std::string* error);

// A zero-filled T at its console address.
template <typename T>
class Global : public ImageDatum {
 public:
  Global(const char* name, u32 address) : ImageDatum(name, address, sizeof(T), alignof(T)) {}

  T* ptr() const { return View<T>(address()); }
  T& value() const { return *ptr(); }
  T* operator->() const { return ptr(); }
  T& operator*() const { return *ptr(); }

  bool Write(u8* dest, std::string*) const override {
    std::memset(dest, 0, sizeof(T));
    return true;
  }
};

// A T with initial contents (constants, tables, texts). T is a console layout (be<> fields, byte
// arrays), so its bytes are already in console order.
template <typename T>
class Constant : public Global<T> {
  static_assert(std::is_trivially_copyable_v<std::remove_all_extents_t<T>>);

 public:
  Constant(const char* name, u32 address, const T& initial) : Global<T>(name, address) {
    std::memcpy(&initial_, &initial, sizeof(T));
  }

  bool Write(u8* dest, std::string*) const override {
    std::memcpy(dest, &initial_, sizeof(T));
    return true;
  }

 private:
  T initial_{};
};

}  // namespace guest

#define GUEST_GLOBAL(type, name, address) ::guest::Global<type> name(#name, address)
#define GUEST_CONST(type, name, address, ...) ::guest::Constant<type> name(#name, address, __VA_ARGS__)
#define GUEST_DATA(type, name, address, ...) ::guest::Constant<type> name(#name, address, __VA_ARGS__)
