#include "game/entity/motion/node_names.h"

#include "console/crt/startup.h"
#include "game/app/static_initializers.h"
#include "game/system/string_utilities.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The node names of the game's models are data of their files; these are the names our models'
// skeletons use. The first 21 are the joints the motion code drives, in its numbering (left and
// right limbs mirror each other as 5..12 and 13..20 do); up to 33 the other well-known nodes; the
// rest secondary nodes.
GUEST_DATA(NodeNameTextBlock, NodeNameTexts, guest::kDataSegment,
           {{"root",      "hips",       "spine",      "chest",     "head",        "l_clavicle", "l_upperarm",
            "l_forearm", "l_hand",     "r_clavicle", "r_upperarm", "r_forearm",  "r_hand",     "l_thigh",
            "l_calf",    "l_foot",     "l_toe",      "r_thigh",   "r_calf",      "r_foot",     "r_toe",
            "neck",      "jaw",        "l_eye",      "r_eye",     "l_thumb",     "l_fingers",  "r_thumb",
            "r_fingers", "l_wrist",    "r_wrist",    "l_knee",    "r_knee",      "ground",     "belt",
            "hair",      "l_ear",      "r_ear",      "l_brow",    "r_brow",      "mouth",      "l_heel",
            "r_heel",    "l_elbow",    "r_elbow",    "l_index",   "r_index",     "l_pinky",    "r_pinky",
            "look_target", "effect_point"}});
GUEST_GLOBAL(char[kNodeNameSlotCount][kNodeNameSize], NameTable51, guest::kDataSegment);

u32 WellKnownNodeName(u32 i) { return NodeNameTexts.address() + i * kNodeNameSize; }

u32 NodeNameSlot(u32 i) { return NameTable51.address() + i * kNodeNameSize; }

void FillNameTable51() {
  for (u32 i = 0; i < kNodeNameSlotCount; ++i) CopyName16(NodeNameSlot(i), NodeNameTexts.address() + i * kNodeNameSize);
}
GUEST_STATIC_INITIALIZER(kStaticInitNameTable51, FillNameTable51);

}  // namespace game
