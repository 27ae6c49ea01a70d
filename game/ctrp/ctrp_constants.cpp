#include "game/ctrp/ctrp_constants.h"

namespace game {

// A quad's corners lie one unit either side of its anchor, and a motion's pitch turns the other
// way about z than the angle the element reports.
GUEST_CONST(be<f32>, CtrpFlipFactor, guest::kDataSegment, -1.0f);

}  // namespace game
