#include "console/input.h"

#include "console/console.h"
#include "host/signals.h"

namespace vella {
namespace {

// Acts on the signals that arrived while the program waited: ends the run on
// a termination, hands the terminal back on a stop, redraws after a
// continue or a change of the window.
void AttendToSignals(Console& console) {
  host::ThrowIfTerminated();
  bool redraw = false;
  if (host::TakeStopRequest()) {
    console.Finish();
    bool raw = console.terminal.InRawMode();
    console.terminal.RestoreMode();
    host::StopSelf();
    if (raw) console.terminal.EnterRawMode();
    redraw = true;
  }
  if (host::TakeContinued()) {
    console.terminal.ReassertMode();
    redraw = true;
  }
  if (host::TakeWindowChange()) redraw = true;
  if (redraw) {
    console.Invalidate();
    console.Flush();
  }
}

// The screen shown, keys one by one (raw mode: a key counts at once, not
// only after Enter), then `wait` on the terminal, then the signals seen to.
template <typename Wait>
host::ReadStatus Attended(Wait wait) {
  Console& console = CurrentConsole();
  console.Flush();
  console.terminal.EnterRawMode();
  host::ReadStatus status = wait(console);
  AttendToSignals(console);
  return status;
}

}  // namespace

host::ReadStatus FillInput(std::optional<host::milliseconds> timeout) {
  Console& console = CurrentConsole();
  bool was_empty = console.input.empty();
  host::ReadStatus status = Attended([&](Console& c) { return c.terminal.Read(c.input, timeout); });
  if (was_empty && !console.input.empty()) console.input_since = console.terminal.Now();
  return status;
}

host::ReadStatus AwaitInput(std::optional<host::milliseconds> timeout) {
  return Attended([&](Console& console) { return console.terminal.WaitForInput(timeout); });
}

bool KeyWaiting() {
  const Console& console = CurrentConsole();
  return !console.keys.empty() || !console.input.empty();
}

}  // namespace vella
