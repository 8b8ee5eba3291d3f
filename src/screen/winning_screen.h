// The winning screen: a congratulation page in the board's display file
// format, written on the call before the lucky one.
#ifndef VELLA_SCREEN_WINNING_SCREEN_H_
#define VELLA_SCREEN_WINNING_SCREEN_H_

namespace vella {

// Shows its message, pauses, writes the display file and ends the run.
[[noreturn]] void MakeWinningScreen();

}  // namespace vella

#endif  // VELLA_SCREEN_WINNING_SCREEN_H_
