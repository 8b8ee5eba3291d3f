// Text from the record and from this machine, made safe to print: no byte of
// it reaches a terminal as a control sequence, and none is hidden.
#ifndef VELLA_SYSOP_TEXT_H_
#define VELLA_SYSOP_TEXT_H_

#include <string>
#include <string_view>

namespace vella::sysop {

// Code page 437 as UTF-8, each control byte (0 to 31 and 127) as its Unicode
// control picture (NUL as "␀", ESC as "␛", DEL as "␡").
std::string VisibleCp437(std::string_view bytes);

// A host name (a path, an argument) as UTF-8: valid UTF-8 stays, a control
// character (C0, DEL, C1) becomes "\xNN" for each of its bytes, and so does
// every byte that is not part of valid UTF-8. A backslash stays as it is.
std::string VisibleHost(std::string_view bytes);

// JSON string literals, quotes included: record bytes read as code page 437,
// host bytes as UTF-8 (a byte that is not becomes U+FFFD). Control
// characters are escaped.
std::string JsonCp437(std::string_view bytes);
std::string JsonHost(std::string_view bytes);

// Code page 437 bytes for UTF-8 text; false when it is not valid UTF-8 or
// holds a character the code page lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_TEXT_H_
