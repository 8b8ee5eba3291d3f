// The console of the run: the screen model, the terminal it is shown on and
// the keyboard's buffers. There is one for the run; the console operations
// find it through CurrentConsole(), as they take no console argument.
#ifndef VELLA_CONSOLE_CONSOLE_H_
#define VELLA_CONSOLE_CONSOLE_H_

#include <optional>
#include <string>

#include "console/renderer.h"
#include "console/screen_state.h"
#include "host/terminal.h"

namespace vella {

class Console {
 public:
  explicit Console(host::Terminal& terminal);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Shows the model on the terminal. Called before anything blocks or waits.
  void Flush() { renderer_.Flush(state); }
  // The run's last output: cursor where the model has it, visible again.
  void Finish() { renderer_.Finish(state); }
  // The terminal shows something we did not draw: redraw it all next time.
  void Invalidate() { renderer_.Invalidate(); }
  // Another program has just written to the terminal: keep what it wrote.
  void ForeignOutput() { renderer_.ForeignOutput(state); }

  ConsoleState state;
  host::Terminal& terminal;

  // Bytes read from the terminal and not yet decoded into keys, and when the
  // first of them arrived (a lone Escape is told by the time that passes).
  std::string input;
  host::Clock::time_point input_since{};
  // The keyboard buffer: decoded keys in DOS form, a character or NUL and a
  // scan code, oldest first.
  std::string keys;
  // When the tone that sounds now ends; a new tone waits for it.
  std::optional<host::Clock::time_point> tone_end;

 private:
  Renderer renderer_;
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
