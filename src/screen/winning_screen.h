// The winning screen: a congratulation page in the board's display file
// format, written on the call before the lucky one.
#ifndef VELLA_SCREEN_WINNING_SCREEN_H_
#define VELLA_SCREEN_WINNING_SCREEN_H_

#include <string>

#include "record/config_record.h"

namespace vella {

// Shows its message, pauses, writes the display file and ends the run.
[[noreturn]] void MakeWinningScreen();

// The display file's bytes for `record`: 21 lines, each ending in CR LF, the
// bottom ones taken from the record as they stand.
std::string WinningScreenBytes(const ConfigRecord& record);

}  // namespace vella

#endif  // VELLA_SCREEN_WINNING_SCREEN_H_
