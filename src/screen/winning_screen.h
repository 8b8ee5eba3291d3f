// The winning screen: a congratulation page in the board's display file
// format, written on the call before the lucky one.
#ifndef VELLA_SCREEN_WINNING_SCREEN_H_
#define VELLA_SCREEN_WINNING_SCREEN_H_

#include <string>
#include <string_view>

#include "record/config_record.h"
#include "screen/display_codes.h"

namespace vella {

// What the writing run shows while it pauses, from row 10, column 15.
inline constexpr std::string_view kWinningMessage = "MAKING THE WINNING SCREEN FOR THE NEXT CALLER";

// Shows its message, pauses, writes the display file and ends the run.
[[noreturn]] void MakeWinningScreen();
// Draws the winning screen on the lucky caller's own terminal, as the board
// would show its display file, and waits for a key (at most the board's
// VELLAMORINTH_SHOW_SECONDS), which it takes; then clears the screen in the
// usual colours for the board.
void ShowWinningScreen();

// The winning screen for `record`: 21 lines, the bottom ones the record's
// text as it stands.
DisplayTokens WinningScreenTokens(const ConfigRecord& record);
// Its display file's bytes in `format`.
std::string WinningScreenBytes(const ConfigRecord& record,
                               DisplayFormat format = DisplayFormat::kAt);

// Its UTF-8 twin's bytes, for a board that shows UTF-8 callers such a file
// first: the display file's code page 437 as UTF-8, controls as they are.
std::string WinningScreenTwinBytes(const ConfigRecord& record, DisplayFormat format);

}  // namespace vella

#endif  // VELLA_SCREEN_WINNING_SCREEN_H_
