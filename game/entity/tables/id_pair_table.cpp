#include "game/entity/tables/id_pair_table.h"

namespace game {

u32 IsIdPairAvailable(u32, u32) {
  // The id table and its three checks arrive with the record tables; without a table no pair is
  // accepted.
  return 0;
}

}  // namespace game
