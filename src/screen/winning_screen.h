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

// The winning screen for `record`: 21 lines, the bottom ones the record's
// text as it stands.
DisplayTokens WinningScreenTokens(const ConfigRecord& record);
// Its display file's bytes in `format`.
std::string WinningScreenBytes(const ConfigRecord& record,
                               DisplayFormat format = DisplayFormat::kAt);

}  // namespace vella

#endif  // VELLA_SCREEN_WINNING_SCREEN_H_
