#include "runtime/audio/alsa_error_routing.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::audio {

namespace {

// The library's own handler and setter types (no ALSA headers needed: it is loaded at run time).
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);
using ErrorText = const char* (*)(int error);

void* AlsaLibrary() {
  // The name SDL loads; never closed.
  static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  return library;
}

__attribute__((format(printf, 5, 6))) void LogAlsaError(const char* file, int line, const char* function, int error,
                                                        const char* format, ...) {
  char message[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);
  static const auto error_text = reinterpret_cast<ErrorText>(dlsym(AlsaLibrary(), "snd_strerror"));
  if (error != 0 && error_text != nullptr) {
    CoreLog().debug("Audio: ALSA {}:{}:({}) {}: {}", file, line, function, message, error_text(error));
  } else {
    CoreLog().debug("Audio: ALSA {}:{}:({}) {}", file, line, function, message);
  }
}

}  // namespace

bool RouteAlsaErrorsToLog() {
  void* library = AlsaLibrary();
  if (library == nullptr) return false;
  const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  return set_handler != nullptr && set_handler(&LogAlsaError) == 0;
}

}  // namespace zix::audio
