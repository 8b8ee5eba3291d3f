#include "console/console.h"

#include <chrono>
#include <string>

#include "host/failure.h"
#include "host/signals.h"

namespace vella {
namespace {

Console* current_console = nullptr;

}  // namespace

Console::Console(host::Terminal& terminal)
    : terminal_(terminal), keyboard_(terminal.Profile()), renderer_(terminal) {}

void Console::Sound(Tone tone, host::Clock::duration length) {
  if (tone_end_) {
    host::Clock::time_point now = terminal_.Now();
    if (now < *tone_end_) Pause(std::chrono::ceil<host::milliseconds>(*tone_end_ - now));
    host::ThrowIfTerminated();
  }
  state_.bell_tone = tone;
  ++state_.bells;
  state_.touched = true;
  Flush();
  state_.bell_tone.reset();
  tone_end_ = terminal_.Now() + length;
}

void Console::Pause(host::milliseconds duration) {
  Flush();
  terminal_.Sleep(duration);
}

host::ReadStatus Console::ReadInput(std::optional<host::milliseconds> timeout) {
  std::string bytes;
  host::ReadStatus status = Attended([&] { return terminal_.Read(bytes, timeout); });
  if (!bytes.empty()) keyboard_.Receive(bytes, terminal_.Now());
  return status;
}

host::ReadStatus Console::AwaitInput(std::optional<host::milliseconds> timeout) {
  return Attended([&] { return terminal_.WaitForInput(timeout); });
}

// Keys one by one (raw mode: a key counts at once, not only after Enter),
// then the screen shown, then `wait` on the terminal, then the signals seen
// to. Raw mode comes first: a reply typed the moment its prompt shows must
// not meet the terminal's own line editing, which would make its Enter a
// line feed (Ctrl+J) and echo it.
template <typename Wait>
host::ReadStatus Console::Attended(Wait wait) {
  terminal_.EnterRawMode();
  Flush();
  host::ReadStatus status = wait();
  AttendToSignals();
  return status;
}

// Acts on the signals that arrived while the program waited: ends the run on
// a termination, hands the terminal back on a stop, redraws after a
// continue or a change of the window.
void Console::AttendToSignals() {
  host::ThrowIfTerminated();
  bool redraw = false;
  if (host::TakeStopRequest()) {
    Finish();
    InTerminalsOwnMode(host::StopSelf);
    redraw = true;
  }
  if (host::TakeContinued()) {
    terminal_.ReassertMode();
    redraw = true;
  }
  if (host::TakeWindowChange()) redraw = true;
  if (redraw) {
    Invalidate();
    Flush();
  }
}

Console& CurrentConsole() {
  if (current_console == nullptr) Fail("no console");
  return *current_console;
}

ConsoleScope::ConsoleScope(Console& console) : previous_(current_console) {
  current_console = &console;
}

ConsoleScope::~ConsoleScope() { current_console = previous_; }

}  // namespace vella
