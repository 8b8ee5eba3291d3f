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

}  // namespace

host::ReadStatus FillInput(std::optional<host::milliseconds> timeout) {
  Console& console = CurrentConsole();
  console.Flush();
  console.terminal.EnterRawMode();
  bool was_empty = console.input.empty();
  host::ReadStatus status = console.terminal.Read(console.input, timeout);
  AttendToSignals(console);
  if (was_empty && !console.input.empty()) console.input_since = console.terminal.Now();
  return status;
}

host::ReadStatus AwaitInput(std::optional<host::milliseconds> timeout) {
  Console& console = CurrentConsole();
  console.Flush();
  // Raw mode: a key counts at once, not only after Enter.
  console.terminal.EnterRawMode();
  host::ReadStatus status = console.terminal.WaitForInput(timeout);
  AttendToSignals(console);
  return status;
}

bool KeyWaiting() {
  const Console& console = CurrentConsole();
  return !console.keys.empty() || !console.input.empty();
}

}  // namespace vella
