// A model instance over a fixture model resource with the described skeleton, for tests and
// benchmarks of the code that drives a model's nodes.
#pragma once

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/matrix.h"
#include "game/render/model_instance.h"
#include "runtime/memory/guest_memory.h"
#include "testing/model_fixture.h"

namespace game::model_testing {

inline u32 NewFixtureModelInstance(const testing_support::ModelDesc& desc) {
  const testing_support::ModelImage image = testing_support::BuildModelImage(desc);
  const u32 data = AllocateHeapBlock(static_cast<u32>(image.bytes.size()), kHeapBlockObject);
  testing_support::PlaceModelImage(image, data);
  const u32 resource =
      testing_support::ConstructFixtureModelResource(OperatorNew(testing_support::kFixtureModelResourceSize), data);
  const u32 model = ModelInstanceBase::Construct(OperatorNew(sizeof(ModelInstanceBase)));
  guest::View<ModelInstanceBase>(model)->resource = resource;
  return model;
}

// Gives the model a table of `count` node matrices, each the identity.
inline u32 AttachNodeMatrices(u32 model, u32 count) {
  const u32 table = OperatorNewArray(count * static_cast<u32>(sizeof(Matrix44)));
  for (u32 k = 0; k < count; ++k) Matrix44::SetIdentity(table + k * static_cast<u32>(sizeof(Matrix44)));
  guest::View<ModelInstanceBase>(model)->localBoneMatrices = table;
  return table;
}

}  // namespace game::model_testing
