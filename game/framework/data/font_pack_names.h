// The names under which font sets ask for their pack. They are archive paths ("folder/entry"), as
// every pack the game asks the request service for is, so the archive directory resolves them. Plain
// constants, so the sample tool can carry the packs under them without the game; the game's copies
// in console memory are made from them (font_set.cpp).
#pragma once

namespace game::font_pack_names {

// A set made without a name: the 2-D screens' font pack, beside their layouts in the folder "SCRN"
// (whose entries are 4-character tags).
inline constexpr char kScreenFolder[] = "SCRN";
inline constexpr char kScreenTag[] = "FONT";
inline constexpr char kFixedName[] = "SCRN/FONT";

// A set made with a name: its pack in the folder "FONT", whose entries are keyed by names of at
// most 8 characters.
inline constexpr char kNamedFolder[] = "FONT";
inline constexpr char kNameFormat[] = "FONT/%s";

// The named set that the sample carries.
inline constexpr char kSampleSetName[] = "SAMPLE";

}  // namespace game::font_pack_names
