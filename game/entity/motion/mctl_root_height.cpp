#include "game/entity/motion/mctl_root_height.h"

#include <cmath>

#include "game/entity/component_lookup.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/play_state.h"
#include "game/entity/state_object.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Every class moves by the full shaping amount: the two shaping records tell the body sizes apart.
GUEST_DATA(HeightScaleClasses, HeightScaleClassTable, guest::kDataSegment, [] {
  HeightScaleClasses table;
  for (auto& factor : table.factors) factor = 1.0f;
  return table;
}());
// Minus the root's rest height of our two skeleton sizes (hip height, then the pelvis's drop below
// it): a scaled body then stands where plain scaling would put it, while its motion keeps its size.
GUEST_DATA(HeightShapingRecords, HeightShapingTable, guest::kDataSegment, [] {
  HeightShapingRecords table{};
  table.records[0][10] = -0.9f;
  table.records[0][11] = -0.05f;
  table.records[1][10] = -1.0f;
  table.records[1][11] = -0.05f;
  return table;
}());
// (5 - n) / 5: a fifth more of the offset height each frame, all of it on the fifth.
GUEST_CONST(be<f32>, HeightTransitionA, guest::kDataSegment, 5.0f);
GUEST_CONST(be<f32>, HeightTransitionB, guest::kDataSegment, 0.2f);

namespace {

constexpr u32 kTransitionFrames = 5;
constexpr u32 kFirstLargeScaleClass = 5;

StateObject* EntityOf(u32 object) { return guest::View<StateObject>(MctlAt(object)->entity); }

u32 ParameterWord(const StateObject* e, u32 word) { return e->params.words[word]; }

// The partner whose scale a following component takes: EntitySlotTable's entry for an index from 0
// to 9 (9 lies past the table and names none), else the entity's own partner.
u32 FollowedPartner(const MctlComponent* m, const StateObject* e) {
  const s32 index = m->partnerIndex;
  if (index >= 0 && index <= static_cast<s32>(kEntitySlotCount)) return GetEntitySlotTableEntry(index);
  return e->partnerEntity;
}

// The partner's scale override; 0.0 for a partner without a motion controller.
f32 PartnerScaleOverride(u32 partner) {
  const u32 list = guest::View<StateObject>(partner)->motionControl;
  const u32 mctl = list != 0 ? GetMctlComponent(list) : 0;
  return mctl != 0 ? static_cast<f32>(MctlAt(mctl)->scaleOverride) : 0.0f;
}

// (1 - w) x a + w x b: the first product rounded, the second fused into the sum.
f32 Mix(f32 a, f32 b, f32 w) {
  const f32 first = (1.0f - w) * a;
  return std::fma(w, b, first);
}

f32 OffsetHeight(u32 object, StateObject* e, f32 height) {
  const f32 target = static_cast<f32>(e->scaleBase) * static_cast<f32>(e->scaleMultiplier);
  const f32 r = MctlComponent::BlendHeightScale(object, target);
  MctlComponent* m = MctlAt(object);
  const f32 offset = m->heightOffset;
  const f32 plain = r * height;
  const f32 d = height - offset;
  const f32 offsetResult = std::fma(target, d, offset);
  f32 result = plain;
  if (offset < 0.0f && d < 0.0f) {
    if (m->transitionStarted == 0) {
      m->transitionStarted = 1;
      m->transitionCountdown = static_cast<s32>(kTransitionFrames);
    }
    if (m->transitionCountdown <= 0) {
      result = offsetResult;
    } else {
      const s32 n = m->transitionCountdown - 1;
      m->transitionCountdown = n;
      const f32 h = (static_cast<f32>(*HeightTransitionA) - static_cast<f32>(n)) * static_cast<f32>(*HeightTransitionB);
      result = Mix(plain, offsetResult, h);
    }
  } else if (offset > 0.0f && plain > 0.0f) {
    result = offsetResult;
  }
  m->heightScale = r;
  return result;
}

f32 ShapedHeight(u32 object, f32 height, f32 t) {
  MctlComponent* m = MctlAt(object);
  const u32 scaleClass = m->scaleClass;
  const be<f32>* record = HeightShapingTable->records[scaleClass < kFirstLargeScaleClass ? 0 : 1];
  const f32 q = record[10] + record[11];
  const f32 scaleOverride = m->scaleOverride;
  const f32 n = scaleOverride != 0.0f ? scaleOverride : static_cast<f32>(HeightScaleClassTable->factors[scaleClass]);
  const f32 k = n * -q;
  const f32 a = height - k;
  const f32 shaped = std::fma(k, t, a);
  const f32 adjusted = height != 0.0f ? shaped / height : t;
  if (!(static_cast<f32>(m->targetScale) == t)) {
    m->targetScale = t;
    m->blendElapsed = GetScaledFrameTime();
    m->blendStartScale = m->heightScale;
  }
  const f32 duration = m->blendDuration;
  const f32 elapsed = m->blendElapsed;
  if (duration >= 1.0f && duration > elapsed) {
    const f32 w = elapsed / duration;
    const f32 scale = Mix(m->blendStartScale, adjusted, w);
    m->heightScale = scale;
    return height != 0.0f ? scale * height : shaped;
  }
  m->blendDuration = *MctlDefaultBlendDuration;
  m->blendElapsed = *MctlDefaultBlendDuration;
  m->heightScale = adjusted;
  return shaped;
}

}  // namespace

f32 MctlComponent::BlendHeightScale(u32 object, f32 target) {
  MctlComponent* m = MctlAt(object);
  if (!(static_cast<f32>(m->targetScale) == target)) {
    m->targetScale = target;
    m->blendStartScale = m->heightScale;
    m->blendElapsed = GetScaledFrameTime();
  }
  f32 w = 1.0f;
  const f32 duration = m->blendDuration;
  if (duration >= 1.0f && duration > static_cast<f32>(m->blendElapsed)) {
    w = m->blendElapsed / duration;
    if (w > 1.0f) {
      m->blendDuration = *MctlDefaultBlendDuration;
      m->blendElapsed = *MctlDefaultBlendDuration;
      w = 1.0f;
    }
  }
  const f32 start = m->blendStartScale;
  return std::fma(target - start, w, start);
}

f32 UpdateMctlRootHeight(u32 mctl, f32 height) {
  MctlComponent* m = MctlAt(mctl);
  // A controller built without an entity has no scale words: the height is left alone.
  if (m->entity == 0) return height;
  StateObject* e = EntityOf(mctl);
  if (e->stateLogMode != 0) return height;

  if (m->blendElapsed == 0.0f) m->blendStartScale = m->heightScale;
  if (m->blendElapsed < m->blendDuration) {
    const f32 frameTime = RelaxedLoad(DisplayRecordData->frameStep);
    m->blendElapsed = std::fma(frameTime, static_cast<f32>(PlayState->timeScale), m->blendElapsed);
  }

  f32 target = 1.0f;
  if (ParameterWord(e, kStateParameterOffsetModeWord) != 0) return OffsetHeight(mctl, e, height);
  if (m->followPartnerScale != 0) {
    const u32 partner = FollowedPartner(m, e);
    if (partner != 0) {
      const StateObject* p = guest::View<StateObject>(partner);
      target = static_cast<f32>(p->scaleBase) * static_cast<f32>(p->scaleMultiplier);
    }
  } else if (ParameterWord(e, kStateParameterFixedScaleWord) != 0) {
    target = 1.0f;
  } else if (const u32 partner = e->partnerEntity;
             partner != 0 && ParameterWord(e, kStateParameterFollowPartnerWord) != 0) {
    const StateObject* p = guest::View<StateObject>(partner);
    const f32 multiplier = PartnerScaleOverride(partner) == 0.0f ? static_cast<f32>(p->scaleMultiplier) : 1.0f;
    target = static_cast<f32>(p->scaleBase) * multiplier;
  } else {
    const f32 multiplier = m->scaleOverride == 0.0f ? static_cast<f32>(e->scaleMultiplier) : 1.0f;
    target = static_cast<f32>(e->scaleBase) * multiplier;
    if (ParameterWord(e, kStateParameterShapingWord) != 0) return ShapedHeight(mctl, height, target);
  }
  const f32 r = MctlComponent::BlendHeightScale(mctl, target);
  MctlAt(mctl)->heightScale = r;
  return r * height;
}

}  // namespace game
