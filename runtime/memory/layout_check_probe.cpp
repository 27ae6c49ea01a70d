// Compiled by the test suite, not linked: with LAYOUT_MATCHES the layout checks pass; without it
// one offset is wrong and the build must stop with the check's message.
#include "runtime/memory/be.h"

struct Probe {
  /*0x00*/ be<u32> first;
  /*0x04*/ be<u16> second;
  /*0x08*/ be<f32> third;
};
GUEST_SIZE(Probe, 0x0C);
#ifdef LAYOUT_MATCHES
GUEST_OFFSET(Probe, third, 0x08);
#else
GUEST_OFFSET(Probe, third, 0x06);
#endif
