// Code page 437, the PC's character set, and its Unicode equivalents: every
// byte has a glyph, the control range and 0x7F included.
#ifndef VELLA_TEXT_CP437_H_
#define VELLA_TEXT_CP437_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace vella {

char32_t Cp437ToUnicode(uint8_t byte);
// The byte whose glyph is `code_point`; none for a character the page lacks.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);
// Appends the glyph of `byte` to `out` as UTF-8.
void AppendCp437AsUtf8(std::string& out, uint8_t byte);
// Appends `byte` as the terminal's `charset` shows it: one byte a cell in
// every charset but UTF-8, a close ASCII stand-in for a glyph the charset
// lacks (and for the page's glyphs of control codes, which a terminal would
// act on).
void AppendCp437(std::string& out, uint8_t byte, Charset charset);
// The code page 437 byte of a character typed in a one-byte `charset`; none
// for a character the page lacks.
std::optional<uint8_t> Cp437OfTyped(uint8_t byte, Charset charset);

// Code page 437 bytes for UTF-8 text; false when it is not valid UTF-8 or
// holds a character the page lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437);

// UTF-8 text (ASCII controls and all) as a terminal of `charset` shows it,
// with the stand-ins AppendCp437 uses for the page's glyphs that the charset
// lacks; a control picture (U+2400 to U+2421) as ^ and its letter, anything
// else as "?". No byte from 0x80 to 0x9F, which an 8-bit terminal would act
// on, is ever written in a one-byte charset but code page 437.
std::string Utf8InCharset(std::string_view utf8, Charset charset);

}  // namespace vella

#endif  // VELLA_TEXT_CP437_H_
