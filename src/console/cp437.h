// Code page 437, the PC's character set, and its Unicode equivalents: every
// byte has a glyph, the control range and 0x7F included.
#ifndef VELLA_CONSOLE_CP437_H_
#define VELLA_CONSOLE_CP437_H_

#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal_profile.h"

namespace vella {

char32_t Cp437ToUnicode(uint8_t byte);
// The byte whose glyph is `code_point`; none for a character the page lacks.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);
// Appends the glyph of `byte` to `out` as UTF-8.
void AppendCp437AsUtf8(std::string& out, uint8_t byte);
// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Appends `byte` as the terminal's `charset` shows it: one byte a cell in
// every charset but UTF-8, a close ASCII stand-in for a glyph the charset
// lacks (and for the page's glyphs of control codes, which a terminal would
// act on).
void AppendCp437(std::string& out, uint8_t byte, host::Charset charset);
// The code page 437 byte of a character typed in a one-byte `charset`; none
// for a character the page lacks.
std::optional<uint8_t> Cp437OfTyped(uint8_t byte, host::Charset charset);

}  // namespace vella

#endif  // VELLA_CONSOLE_CP437_H_
