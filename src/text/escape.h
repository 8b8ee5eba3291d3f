// Text from a record and from this machine, made safe to print: no byte of
// it reaches a terminal or a log as a control sequence, and none is hidden.
#ifndef VELLA_TEXT_ESCAPE_H_
#define VELLA_TEXT_ESCAPE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vella {

// Upper case, in every escape and code the programs write.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Appends `byte` as "\xNN" (upper-case digits).
void AppendHexEscape(std::string& out, uint8_t byte);

// Code page 437 as UTF-8, each control byte (0 to 31 and 127) as its Unicode
// control picture (NUL as "␀", ESC as "␛", DEL as "␡").
std::string VisibleCp437(std::string_view bytes);

// A host name (a path, an argument) as UTF-8: valid UTF-8 stays, a control
// character (C0, DEL, C1) becomes "\xNN" for each of its bytes, and so does
// every byte that is not part of valid UTF-8. A backslash stays as it is.
std::string VisibleHost(std::string_view bytes);

// `text` between double quotes, as it stands: made visible first where it
// may hold control bytes.
std::string Quoted(std::string_view text);

// JSON string literals, quotes included: record bytes read as code page 437,
// host bytes as UTF-8 (a byte that is not becomes U+FFFD). Control
// characters are escaped.
std::string JsonCp437(std::string_view bytes);
std::string JsonHost(std::string_view bytes);

// JSON text made of those literals with every character beyond ASCII
// escaped too: the same value, read alike in every charset.
std::string AsciiJson(std::string_view json);

}  // namespace vella

#endif  // VELLA_TEXT_ESCAPE_H_
