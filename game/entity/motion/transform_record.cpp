#include "game/entity/motion/transform_record.h"

namespace game {

namespace {

void SetRecordUnitVector(be<f32> (&v)[4]) {
  v[0] = 0.0f;
  v[1] = 0.0f;
  v[2] = 0.0f;
  v[3] = 1.0f;
}

}  // namespace

void InitTransformRecord(u32 record) {
  TransformRecord* r = TransformRecordAt(record);
  for (TransformKey* key : {&r->current, &r->target, &r->queued}) {
    SetRecordUnitVector(key->rotation);
    SetRecordUnitVector(key->position);
    key->time = 0.0f;
    key->blendTime = 0.0f;
  }
  SetRecordUnitVector(r->startRotation);
  SetRecordUnitVector(r->startPosition);
  Matrix44::SetIdentity(record + static_cast<u32>(offsetof(TransformRecord, poseMatrix)));
  Matrix44::SetIdentity(record + static_cast<u32>(offsetof(TransformRecord, targetMatrix)));
}

}  // namespace game
