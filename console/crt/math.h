// The C runtime's single-precision maths, as thin functions over the host's float maths library.
// Results may differ from the console's in the last bit; nothing in the game depends on that.
#pragma once

namespace console::crt {

float sinf(float x);
float cosf(float x);
float tanf(float x);
// NaN outside -1..1.
float acosf(float x);
float asinf(float x);
float atanf(float x);
// The angle of (x, y): y comes first.
float atan2f(float y, float x);
float sqrtf(float x);
// x - n * y with n = x / y truncated toward zero; the sign of x.
float fmodf(float x, float y);

}  // namespace console::crt
