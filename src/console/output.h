// The console's output: the screen operations every part of the program
// draws with. They act on the console model only; the renderer shows the
// model before the program waits and at the end of the run. Arguments out of
// range are failures.
#ifndef VELLA_CONSOLE_OUTPUT_H_
#define VELLA_CONSOLE_OUTPUT_H_

#include <optional>
#include <string_view>

namespace vella {

enum LineEnd : bool { kNoLineEnd = false, kLineEnd = true };

// Blanks in the current colours over all 25 rows; cursor to row 1, column 1.
void ClearScreen();
// Foreground 0 to 15, background 0 to 7; one left out keeps its value.
void SetColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
// Row 1 to 24, column 1 to 80; one left out keeps its value.
void MoveCursor(std::optional<int> row, std::optional<int> column = std::nullopt);
// Scan lines 0 to 31. A start without a stop is a one-line shape; a stop
// without a start is a failure.
void SetCursorShape(std::optional<bool> visible, std::optional<int> start = std::nullopt,
                    std::optional<int> stop = std::nullopt);
// Code page 437 text at the cursor in the current colours. CR, LF and CR LF
// are line ends, BEL sounds, TAB goes to the next multiple of 8; every other
// byte is shown as its glyph.
void WriteText(std::string_view text, LineEnd line_end);
// 1 after text filled column 80 and no line end followed yet.
int CursorColumn();
// True on a terminal that shows no colour (TERM of a colourless kind, or the
// NO_COLOR convention): the line editor then uses the monochrome cursor shapes.
bool IsMonochromeDisplay();

}  // namespace vella

#endif  // VELLA_CONSOLE_OUTPUT_H_
