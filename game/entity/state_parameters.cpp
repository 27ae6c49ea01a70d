#include "game/entity/state_parameters.h"

#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

StateParameterBlock* ParameterBlockAt(u32 block) { return guest::View<StateParameterBlock>(block); }

void StoreParameterWord(u32 block, u32 word, u32 value) { ParameterBlockAt(block)->words[word] = value; }

// Indices 64 and 65: a first 1 into a word that holds 0 becomes `first`; anything else is stored.
void StoreFirstOrValue(u32 block, u32 word, u32 value, u32 first) {
  const bool firstOne = ParameterBlockAt(block)->words[word] == 0 && value == 1;
  StoreParameterWord(block, word, firstOne ? first : value);
}

}  // namespace

void SetStateParameter(u32 block, u32 index, u32 value) {
  if (index <= 9) return StoreParameterWord(block, index, value);
  switch (index) {
    case 10: return StoreParameterWord(block, kStateParameterModeWord, value != 0 ? 1 : 0);
    case 11: return StoreParameterWord(block, kStateParameterModeWord, value != 0 ? 2 : 0);
    case 12: return StoreParameterWord(block, kStateParameterModeWord, value != 0 ? 4 : 0);
    case 18:
    case 29: return StoreParameterWord(block, 27, value);
    case 30: return StoreParameterWord(block, 28, value);
    case 31: return StoreParameterWord(block, 29, value);
    case 38: return StoreParameterWord(block, 31, value);
    case 39: return StoreParameterWord(block, 32, value);
    case 64: return StoreFirstOrValue(block, 57, value, 5);
    case 65: return StoreFirstOrValue(block, 58, value, 14);
    default: break;
  }
  if ((index >= 13 && index <= 17) || (index >= 19 && index <= 28)) return StoreParameterWord(block, index - 2, value);
  if ((index >= 40 && index <= 63) || (index >= 66 && index <= 75) || (index >= 80 && index <= 82)) {
    return StoreParameterWord(block, index - 7, value);
  }
  // 32..37, 76..79 and everything above 82 select no word.
}

void SetParameterWord13(u32 block, u32 value) { StoreParameterWord(block, 13, value); }
void SetParameterWord17(u32 block, u32 value) { StoreParameterWord(block, 17, value); }
void SetParameterWord20(u32 block, u32 value) { StoreParameterWord(block, 20, value); }
void SetParameterWord22(u32 block, u32 value) { StoreParameterWord(block, 22, value); }
void SetParameterWord27(u32 block, u32 value) { StoreParameterWord(block, 27, value); }
void SetParameterWord36(u32 block, u32 value) { StoreParameterWord(block, 36, value); }
void SetParameterWord39(u32 block, u32 value) { StoreParameterWord(block, 39, value); }
void SetParameterWord40(u32 block, u32 value) { StoreParameterWord(block, 40, value); }
void SetParameterWord41(u32 block, u32 value) { StoreParameterWord(block, 41, value); }
void SetParameterWord45(u32 block, u32 value) { StoreParameterWord(block, 45, value); }
void SetParameterWord48(u32 block, u32 value) { StoreParameterWord(block, 48, value); }

}  // namespace game
