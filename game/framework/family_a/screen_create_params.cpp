#include "game/framework/family_a/screen_create_params.h"

#include "game/flow/hmcl.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
inline constexpr u32 kFirstPlainWord = 10;
inline constexpr u32 kLastPlainWord = 41;
}  // namespace

void ScreenCreateParams::Init(u32 record) {
  ScreenCreateParams* p = guest::View<ScreenCreateParams>(record);
  p->Set(kStagedCategory, 3);
  p->Set(kElementArgumentA, 2);
  p->Set(kElementArgumentB, -1);
  p->Set(kSecondaryCategory, 51);
  p->Set(kPreviousType, -1);
  p->Set(kType, -1);
  p->Set(6, -1);
  for (u32 w = 7; w <= 9; ++w) p->Set(w, 0);
  for (u32 w = kFirstPlainWord; w <= kLastPlainWord; ++w) p->Set(w, 0);
  p->Set(kLeavingBack, -1);
  p->Set(kHeapIndex, static_cast<s32>(kFamilyAHeapIndex));
  p->Set(kScreenCode, 0);
  p->Set(45, -1);
  p->Set(kLastWord, 2);
}

void ScreenCreateParams::CopyFrom(u32 target, u32 source) {
  ScreenCreateParams* t = guest::View<ScreenCreateParams>(target);
  const ScreenCreateParams* s = guest::View<ScreenCreateParams>(source);
  for (u32 w = 0; w < kScreenCreateParamsWords; ++w) {
    if (w == kStagedCategory || w == kElementArgumentA || w == kSecondaryCategory || w == 8) continue;
    t->words[w] = s->Get(w);
  }
}

void HmclSelectDefault() {
  HmclSetValue(0);
  HmclSelect(0, 1);
}

void HmclSelectPreset53() {
  HmclSetValue(53);
  HmclSelect(0, 1);
}

GUEST_FUNCTION(0x823A5D60, HmclSelectDefault);
GUEST_FUNCTION_AUTO(HmclSelectPreset53);

}  // namespace game
