// The board's own hello screen, kept while the winning screen has its name:
// a copy with its bytes, mode and owner in VELLA-M.kept beside the record
// (not in the display directory, where the board might show it), put back
// when the winning screen comes down.
#ifndef VELLA_SCREEN_KEPT_SCREEN_H_
#define VELLA_SCREEN_KEPT_SCREEN_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/file_state.h"
#include "host/place.h"
#include "host/replace_file.h"

namespace vella {

// Beside the record, in the working directory; each copy under the name its
// screen has in the display directory.
inline constexpr char kKeptDirectory[] = "VELLA-M.kept";

// Where each step taken is told: the run's event log, the companion's output.
using Tell = std::function<void(const std::string&)>;

struct KeptScreen {
  host::Place place{};  // in kKeptDirectory
  host::FileAt file{};
};

// The copy kept for the display file named `name` (letter case aside), when
// one is there; a copy that cannot be read is a failure.
std::optional<KeptScreen> FindKeptScreen(std::string_view name);
// Every copy kept, whatever screen it is for; a killed writer's temporary
// file is none.
std::vector<KeptScreen> KeptScreens();
// Whether a copy stands for the display file at `screen`; one that cannot be
// read counts as none.
bool HasKeptScreen(const host::Place& screen);
// The kept copy's path as a sysop finds it (absolute).
std::string KeptScreenPath(const KeptScreen& kept);

// `part` is what a winning screen written in place holds when the writer is
// killed: nothing, its beginning or all of it.
bool IsBeginningOf(std::string_view part, std::string_view whole);

// Under the record's lock, before `winning` takes the name `screen`: keeps
// the board's own screen found there, every byte on disk before the screen
// is written. Nothing is kept for no file, or for a winning screen (whole or
// begun). Fails, leaving the board's screen as it is, when it cannot be kept:
// it cannot be read, the copy cannot be made, or an earlier copy of another
// screen is not yet back.
void KeepBoardScreen(const host::Place& screen, std::string_view winning, const Tell& tell);

// Undoes KeepBoardScreen when the winning screen could not be written: the
// copy removed while the name still holds exactly what it keeps.
void ForgetKeptScreen(const host::Place& screen, const Tell& tell);

enum class Caller {
  kLuckyCall,
  kLaterCall,  // one of the few after it, trying again
};
// Takes the winning screen `winning` down from `screen` under the record's
// lock: the kept screen put back (whole, or rewritten in place where the
// directory lets nothing be replaced) and its copy then removed; where
// nothing was kept, the file removed, or emptied where the directory lets
// it be written but not removed. Only the winning screen, whole or begun,
// is taken down: another file at the name (the sysop's own, or the writer
// failed) stays, and so does a kept copy, which the lucky call logs. Each
// outcome is told as `event` ("winning screen") did it; nothing fails.
void TakeDownWinningScreen(const host::Place& screen, std::string_view winning, Caller caller,
                           std::string_view event, const Tell& tell);
// Whether a regular file stands at `screen` that no winning screen `winning`
// left there, whole or begun: not the removal's to take down.
bool HoldsAnotherScreen(const host::Place& screen, std::string_view winning);

}  // namespace vella

#endif  // VELLA_SCREEN_KEPT_SCREEN_H_
