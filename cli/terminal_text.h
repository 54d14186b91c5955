#pragma once
// Text from outside (file names above all) made safe for a terminal: control characters and
// escape sequences are shown as escapes instead of being obeyed, and bytes that are no UTF-8
// are shown as \xNN.

#include <string>

namespace cli {

// Escapes every control character, also line breaks and tabs: for a path on a line of its own.
std::string EscapeForTerminal(const std::string& text);
// Keeps line breaks and tabs, which the program's own messages are made of, and escapes every
// other control character: for a message that may hold a path.
std::string EscapeMessageForTerminal(const std::string& text);
// A JSON string's contents: quotes, backslashes and control characters escaped; bytes that are
// no UTF-8 as \udcNN (NN the byte), which Python reads back to the same bytes with
// surrogateescape. (nlohmann's writer has no such mode: it refuses or replaces such bytes.)
std::string EscapeForJson(const std::string& text);

}  // namespace cli
