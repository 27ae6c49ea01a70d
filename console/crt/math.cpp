#include "console/crt/math.h"

#include <cmath>

#include "runtime/cpu/function_registry.h"

namespace console::crt {

float sinf(float x) { return std::sin(x); }
float cosf(float x) { return std::cos(x); }
float tanf(float x) { return std::tan(x); }
float acosf(float x) { return std::acos(x); }
float asinf(float x) { return std::asin(x); }
float atanf(float x) { return std::atan(x); }
float atan2f(float y, float x) { return std::atan2(y, x); }
float sqrtf(float x) { return std::sqrt(x); }
float fmodf(float x, float y) { return std::fmod(x, y); }

GUEST_FUNCTION_AUTO(console::crt::sinf);
GUEST_FUNCTION_AUTO(console::crt::cosf);
GUEST_FUNCTION_AUTO(console::crt::tanf);
GUEST_FUNCTION_AUTO(console::crt::acosf);
GUEST_FUNCTION_AUTO(console::crt::asinf);
GUEST_FUNCTION_AUTO(console::crt::atanf);
GUEST_FUNCTION_AUTO(console::crt::atan2f);
GUEST_FUNCTION_AUTO(console::crt::sqrtf);
GUEST_FUNCTION_AUTO(console::crt::fmodf);

}  // namespace console::crt
