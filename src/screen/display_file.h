// Where the winning screen lives, and its removal on the lucky call.
#ifndef VELLA_SCREEN_DISPLAY_FILE_H_
#define VELLA_SCREEN_DISPLAY_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/place.h"
#include "record/config_record.h"
#include "screen/display_codes.h"
#include "screen/kept_screen.h"

namespace vella {

// The display file's full DOS name: the trimmed display directory, a "\"
// unless it ends in one, the trimmed hello name, "." and `extension`, in the
// board's letter case for new names (host::NewDisplayName). Fails (general kind) on an empty
// directory, and on a hello name that is not one DOS base name (HelloNameProblem): such a name does
// not name the one display file inside the display directory.
std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension);
// The name for the record of the run, with the board's extension.
std::string DisplayFilePath();
// Why the trimmed `hello` cannot name a hello screen: empty, a wildcard, or
// more than a base name ("\", "/", ":" or "."). None when it can.
std::optional<std::string> HelloNameProblem(std::string_view hello);

// The display file's place on this machine, for a record whose name a
// writer could have written to; none otherwise (no name, an unmapped drive,
// a name that leads out of its drive).
std::optional<host::Place> DisplayFilePlace(const ConfigRecord& record);
// The same with the display file's `extension`.
std::optional<host::Place> DisplayFilePlace(const ConfigRecord& record, std::string_view extension);

// On the lucky call, under the record's lock: hands "del " and the display
// file's name to the command interpreter, and logs what came of it; then the
// board's kept screen is put back, or the winning screen that the del left
// is removed or emptied (kept_screen.h). Without COMSPEC, the run's own del
// takes down only the winning screen: with a kept screen, that screen
// replaces the winning one at once, and another file at the name stays.
void RemoveWinningScreen();

// The display file `record` names, when it holds exactly the winning screen
// that `record` makes: one a writing run left up. Never a sysop's own hello
// screen. None when it cannot be named or read.
std::optional<host::Place> WinningScreenLeftUp(const ConfigRecord& record);
// Under the record's lock: takes down the winning screen the run's record
// left up, whole or begun, if there is one (the kept screen put back), and
// logs it; a removal that fails is logged, not a failure of the run.
void RemoveWinningScreenLeftUp();

// For the sysop's change of the cycle, the name or the format, made under
// the record's lock: takes down the winning screen that `record` calls for
// in `format` under its name with `extension`, whole or begun, as the lucky
// call would (the kept screen put back), telling each step. False when the
// record names no display file here.
bool TakeDownWinningScreenOf(const ConfigRecord& record, DisplayFormat format,
                             std::string_view extension, const Tell& tell);

// Logs `event` for the sysop, with the call that it happened on.
void LogCallEvent(const std::string& event);

}  // namespace vella

#endif  // VELLA_SCREEN_DISPLAY_FILE_H_
