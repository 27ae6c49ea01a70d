#include "console/crt/ctype.h"

#include "runtime/cpu/function_registry.h"

namespace console::crt {

s32 toupper(s32 ch) { return ch >= 'a' && ch <= 'z' ? ch - ('a' - 'A') : ch; }

s32 tolower(s32 ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; }

GUEST_FUNCTION_AUTO(console::crt::toupper);
GUEST_FUNCTION_AUTO(console::crt::tolower);

}  // namespace console::crt
