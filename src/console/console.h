// The console of the run: the screen model, the terminal it is shown on and
// the keyboard's buffer. There is one for the run; the console operations
// find it through CurrentConsole(), as they take no console argument. The
// terminal is reached only through it, and everything that waits on it shows
// the screen first.
#ifndef VELLA_CONSOLE_CONSOLE_H_
#define VELLA_CONSOLE_CONSOLE_H_

#include <optional>
#include <string>

#include "console/console_state.h"
#include "console/keyboard_buffer.h"
#include "console/renderer.h"
#include "host/terminal.h"

namespace vella {

class Console {
 public:
  explicit Console(host::Terminal& terminal);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The screen model: the output operations draw in it, Flush shows it.
  ConsoleState& state() { return state_; }
  const ConsoleState& state() const { return state_; }
  KeyboardBuffer& keyboard() { return keyboard_; }
  const host::TerminalProfile& Profile() const { return terminal_.Profile(); }
  host::Clock::time_point Now() const { return terminal_.Now(); }

  // Shows the model on the terminal. Before the run first changes the
  // cursor's shape, asks the terminal for its own.
  void Flush();
  // The run's last output: cursor where the model has it, visible again.
  void Finish();
  // The terminal shows something we did not draw: redraw it all next time.
  void Invalidate() { renderer_.Invalidate(); }
  // Another program has just written to the terminal: keep what it wrote.
  void ForeignOutput() { renderer_.ForeignOutput(state_); }

  // The bell, `times` over, rung with the next frame.
  void Beep(unsigned times = 1) { state_.bells += times; }
  // Rings the bell at once as `tone`, where the terminal's bell has a pitch
  // and a length, after the tone that sounds now has ended; the tone then
  // sounds for `length`.
  void Sound(Tone tone, host::Clock::duration length);
  // The tone that sounds now is cut short: the next need not wait for it.
  void Silence() { tone_end_.reset(); }

  // Shows the screen, then waits `duration`.
  void Pause(host::milliseconds duration);
  // Shows the screen, then waits at most `timeout` (no value: without limit)
  // for bytes and puts them in the keyboard buffer. The first wait puts the
  // terminal in raw mode, so keys arrive one by one and unechoed.
  host::ReadStatus ReadInput(std::optional<host::milliseconds> timeout);
  // As ReadInput, but leaves the bytes where they are: on a terminal, in its
  // own input queue, so a key the program never reads is read after it.
  host::ReadStatus AwaitInput(std::optional<host::milliseconds> timeout);

  // Shows the screen and lends the terminal, in the mode it had before the
  // run, to `run`, another program's time on it; raw mode comes back after.
  template <typename Run>
  void HandOver(Run run) {
    Flush();
    InTerminalsOwnMode(run);
  }

 private:
  template <typename Run>
  void InTerminalsOwnMode(Run run) {
    bool raw = terminal_.InRawMode();
    terminal_.RestoreMode();
    run();
    if (raw) terminal_.EnterRawMode();
  }
  template <typename Wait>
  host::ReadStatus Attended(Wait wait);
  void AttendToSignals();
  void AskCursorStyle();
  // The cursor style the terminal reported, once it has.
  void TakeCursorStyle();

  ConsoleState state_;
  host::Terminal& terminal_;
  KeyboardBuffer keyboard_;
  // When the tone that sounds now ends; a new tone waits for it.
  std::optional<host::Clock::time_point> tone_end_;
  Renderer renderer_;
  bool asked_cursor_style_ = false;
  bool keys_while_asking_ = false;  // keys came with the answers: no wait for them
};

// The console installed by the innermost ConsoleScope. Failing without one.
Console& CurrentConsole();

// Installs a console for the lifetime of the scope (the run, or a test).
class ConsoleScope {
 public:
  explicit ConsoleScope(Console& console);
  ~ConsoleScope();
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

 private:
  Console* previous_;
};

}  // namespace vella

#endif  // VELLA_CONSOLE_CONSOLE_H_
