// Keeps every library loaded so far in the process until it ends. The OpenGL driver is loaded
// and unloaded by the display libraries; without this, the leak checker finds the driver's own
// one-time allocations in an unloaded, nameless module and cannot tell them from ours. With the
// driver kept, testing/gl_leaks.supp names it. Call it after an OpenGL context was made.
#pragma once

#include <dlfcn.h>
#include <link.h>

namespace testing_support {

inline void PinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0) {
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace testing_support
