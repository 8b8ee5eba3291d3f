// Where the winning screen lives, and its removal on the lucky call.
#ifndef VELLA_SCREEN_DISPLAY_FILE_H_
#define VELLA_SCREEN_DISPLAY_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/place.h"
#include "record/config_record.h"

namespace vella {

// The display file's full DOS name: the trimmed display directory, a "\"
// unless it ends in one, the trimmed hello name, "." and `extension`, letters
// as typed. Fails (general kind) on an empty directory, and on a hello name
// that is not one DOS base name (HelloNameProblem): such a name does not name
// the one display file inside the display directory.
std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension);
// The name for the record of the run, with the board's extension.
std::string DisplayFilePath();
// Why the trimmed `hello` cannot name a hello screen: empty, a wildcard, or
// more than a base name ("\", "/", ":" or "."). None when it can.
std::optional<std::string> HelloNameProblem(std::string_view hello);

// Hands "del " and the display file's name to the command interpreter, and
// logs what came of it.
void RemoveWinningScreen();

// The display file `record` names, when it holds exactly the winning screen
// that `record` makes: one a writing run left up. Never a sysop's own hello
// screen. None when it cannot be named or read.
std::optional<host::Place> WinningScreenLeftUp(const ConfigRecord& record);
// Removes the winning screen the run's record left up, if there is one, and
// logs it; a removal that fails is logged, not a failure of the run.
void RemoveWinningScreenLeftUp();

// Logs `event` for the sysop, with the call that it happened on.
void LogCallEvent(const std::string& event);

}  // namespace vella

#endif  // VELLA_SCREEN_DISPLAY_FILE_H_
