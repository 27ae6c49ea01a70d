// Outside text quoted in a message, kept on one line.
#pragma once

#include <string>
#include <string_view>

namespace zix {

// `text` with each control character written as an escape: \n, \r, \t, and \xNN for the others
// (DEL as \x7f); a backslash stays as it is and other bytes (UTF-8 among them) are kept.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace zix
