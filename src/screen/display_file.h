// Where the winning screen lives, and its removal on the lucky call.
#ifndef VELLA_SCREEN_DISPLAY_FILE_H_
#define VELLA_SCREEN_DISPLAY_FILE_H_

#include <string>
#include <string_view>

#include "record/config_record.h"

namespace vella {

// The display file's full DOS name: the trimmed display directory, a "\"
// unless it ends in one, the trimmed hello name, "." and `extension`, letters
// as typed. Fails (general kind) on an empty directory, and on a hello name
// that is empty or holds a wildcard: such a name does not name the one
// display file.
std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension);
// The name for the record of the run, with the board's extension.
std::string DisplayFilePath();
// Hands "del " and the display file's name to the command interpreter, and
// logs what came of it.
void RemoveWinningScreen();
// Logs `event` for the sysop, with the call that it happened on.
void LogCallEvent(const std::string& event);

}  // namespace vella

#endif  // VELLA_SCREEN_DISPLAY_FILE_H_
