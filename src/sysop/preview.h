// The winning screen as a caller sees it: its tokens drawn on the console,
// as every run's screen is, or as text for a pipe.
#ifndef VELLA_SYSOP_PREVIEW_H_
#define VELLA_SYSOP_PREVIEW_H_

#include <string>

#include "screen/display_codes.h"
#include "screen/token_drawing.h"

namespace vella::sysop {

using vella::DrawDisplayTokens;

// The screen memory `tokens` leave on an 80x25 console: for each cell its
// code page 437 character and its attribute, row by row, down to the last
// row they reached.
std::string ScreenMemory(const DisplayTokens& tokens);

// The text of `tokens` as UTF-8, one line a line end; every byte of code
// page 437 as its glyph, the control range too, so nothing acts on a terminal.
std::string PreviewText(const DisplayTokens& tokens);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_PREVIEW_H_
