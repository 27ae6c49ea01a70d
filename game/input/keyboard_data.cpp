#include "game/input/keyboard_data.h"

namespace game {

// Keys 1 to 42 in code order: codes 1-11 and 13-38 type A-Z, 0-9 and '-' (label i is the i-th of them);
// 12, 39, 40, 41 and 42 are done, cursor left, space, delete and cursor right. Key i has layout
// slots 3i (highlight), 3i + 1 (normal) and 3i + 2 (face); the special keys have an icon slot from 126.
GUEST_DATA(KeyTableEntry[kKeyCount], KeyTable, guest::kDataSegment,
           {{{1}, {0}, {1}, {2}, {-1}},
            {{2}, {3}, {4}, {5}, {-1}},
            {{3}, {6}, {7}, {8}, {-1}},
            {{4}, {9}, {10}, {11}, {-1}},
            {{5}, {12}, {13}, {14}, {-1}},
            {{6}, {15}, {16}, {17}, {-1}},
            {{7}, {18}, {19}, {20}, {-1}},
            {{8}, {21}, {22}, {23}, {-1}},
            {{9}, {24}, {25}, {26}, {-1}},
            {{10}, {27}, {28}, {29}, {-1}},
            {{11}, {30}, {31}, {32}, {-1}},
            {{12}, {33}, {34}, {35}, {130}},
            {{13}, {36}, {37}, {38}, {-1}},
            {{14}, {39}, {40}, {41}, {-1}},
            {{15}, {42}, {43}, {44}, {-1}},
            {{16}, {45}, {46}, {47}, {-1}},
            {{17}, {48}, {49}, {50}, {-1}},
            {{18}, {51}, {52}, {53}, {-1}},
            {{19}, {54}, {55}, {56}, {-1}},
            {{20}, {57}, {58}, {59}, {-1}},
            {{21}, {60}, {61}, {62}, {-1}},
            {{22}, {63}, {64}, {65}, {-1}},
            {{23}, {66}, {67}, {68}, {-1}},
            {{24}, {69}, {70}, {71}, {-1}},
            {{25}, {72}, {73}, {74}, {-1}},
            {{26}, {75}, {76}, {77}, {-1}},
            {{27}, {78}, {79}, {80}, {-1}},
            {{28}, {81}, {82}, {83}, {-1}},
            {{29}, {84}, {85}, {86}, {-1}},
            {{30}, {87}, {88}, {89}, {-1}},
            {{31}, {90}, {91}, {92}, {-1}},
            {{32}, {93}, {94}, {95}, {-1}},
            {{33}, {96}, {97}, {98}, {-1}},
            {{34}, {99}, {100}, {101}, {-1}},
            {{35}, {102}, {103}, {104}, {-1}},
            {{36}, {105}, {106}, {107}, {-1}},
            {{37}, {108}, {109}, {110}, {-1}},
            {{38}, {111}, {112}, {113}, {-1}},
            {{39}, {114}, {115}, {116}, {128}},
            {{40}, {117}, {118}, {119}, {126}},
            {{41}, {120}, {121}, {122}, {127}},
            {{42}, {123}, {124}, {125}, {129}}});

GUEST_DATA(KeyLabelEntry[kLabelCount], KeyLabelTable, guest::kDataSegment,
           {{{0}, {-1}}, {{1}, {0}}, {{2}, {1}}, {{3}, {2}},
            {{4}, {3}}, {{5}, {4}}, {{6}, {5}}, {{7}, {6}},
            {{8}, {7}}, {{9}, {8}}, {{10}, {9}}, {{11}, {10}},
            {{12}, {-1}}, {{13}, {11}}, {{14}, {12}}, {{15}, {13}},
            {{16}, {14}}, {{17}, {15}}, {{18}, {16}}, {{19}, {17}},
            {{20}, {18}}, {{21}, {19}}, {{22}, {20}}, {{23}, {21}},
            {{24}, {22}}, {{25}, {23}}, {{26}, {24}}, {{27}, {25}},
            {{28}, {26}}, {{29}, {27}}, {{30}, {28}}, {{31}, {29}},
            {{32}, {30}}, {{33}, {31}}, {{34}, {32}}, {{35}, {33}},
            {{36}, {34}}, {{37}, {35}}, {{38}, {36}}, {{39}, {-1}},
            {{40}, {-1}}, {{41}, {-1}}});

GUEST_DATA(KeyLabelText[kLabelCount], KeyLabelTexts, guest::kDataSegment,
           {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"H"}, {"I"}, {"J"}, {"K"}, {"L"}, {"M"},
            {"N"}, {"O"}, {"P"}, {"Q"}, {"R"}, {"S"}, {"T"}, {"U"}, {"V"}, {"W"}, {"X"}, {"Y"}, {"Z"},
            {"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"-"}});

// Row 3: cursor left over columns 0-2, space over 3-5, cursor right over 6-8; delete covers rows
// 0-1 and done rows 2-3 of the right edge. Every row and every column holds at least two keys.
GUEST_DATA(be<s32>[kKeyGridRows][kKeyGridColumns], KeyGrid, guest::kDataSegment,
           {{{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {41}, {41}, {41}},
            {{13}, {14}, {15}, {16}, {17}, {18}, {19}, {20}, {21}, {22}, {23}, {41}, {41}, {41}},
            {{24}, {25}, {26}, {27}, {28}, {29}, {30}, {31}, {32}, {33}, {34}, {35}, {12}, {12}},
            {{39}, {39}, {39}, {40}, {40}, {40}, {42}, {42}, {42}, {36}, {37}, {38}, {12}, {12}}});

GUEST_DATA(SpecialKey[5], SpecialKeys, guest::kDataSegment,
           {{{kKeySpace}, {25030}}, {{kKeyDelete}, {25029}}, {{kKeyCursorLeft}, {25004}},
            {{kKeyCursorRight}, {25008}}, {{kKeyDone}, {25031}}});

// Powers of two apart, so the popped and resting scales compare exactly: trunc(R * P * Q) is 125 or
// 156 against 100 or 125 at rest.
GUEST_CONST(be<f32>, KeyPopScale, guest::kDataSegment, 1.25f);
GUEST_CONST(be<f32>, SpecialKeyRestScale, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, KeyScaleQuantum, guest::kDataSegment, 100.0f);
// The field's text is centred on its position; the end marker sits just after the last character,
// about as wide as a narrow glyph.
GUEST_CONST(be<f32>, TextFieldAnchor, guest::kDataSegment, 0.5f);
GUEST_CONST(be<f32>, TextMarkerEndOffset, guest::kDataSegment, 2.0f);
GUEST_CONST(be<f32>, TextMarkerEndWidth, guest::kDataSegment, 16.0f);

// An entry opened without a text starts empty (and an empty text cannot be committed).
GUEST_CONST(char[1], DefaultEntryText, guest::kDataSegment, "");
GUEST_CONST(char[2], SpaceText, guest::kDataSegment, " ");
// The keyboard has no tilde; a typed one becomes the dash it does have.
GUEST_CONST(char[2], TildeText, guest::kDataSegment, "-");
// The first layout slots of a screen's buttons.
GUEST_DATA(be<s32>[kReadySlotCount], ReadySlotNumbers, guest::kDataSegment, {{0}, {1}, {2}, {3}});

}  // namespace game
