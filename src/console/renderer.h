// Shows the console state on a real terminal: the state is diffed against
// what the terminal is known to show, and only the difference is sent, in one
// write per flush. The cursor is always positioned explicitly, so neither the
// terminal's own wrapping nor its size (80x24 or larger) matters.
#ifndef VELLA_CONSOLE_RENDERER_H_
#define VELLA_CONSOLE_RENDERER_H_

#include <array>
#include <optional>
#include <string>

#include "console/screen_state.h"
#include "host/terminal.h"

namespace vella {

// The SGR sequence for a PC attribute: its foreground and, without blinking,
// its background; on the Linux console bright colours are bold.
std::string PcColorSequence(uint8_t attribute, bool linux_console);

class Renderer {
 public:
  explicit Renderer(host::Terminal& terminal);

  // Sends what changed since the last flush.
  void Flush(const ConsoleState& state);
  // The last flush of the run: the cursor where the state has it, visible,
  // in the terminal's own shape; the colours last set stay in effect.
  void Finish(const ConsoleState& state);
  // The terminal may show anything now (it was resized, or the program was
  // stopped and continued): the next flush redraws every cell.
  void Invalidate();
  // Another program has written to the terminal from where our cursor was:
  // what it wrote stays, so nothing is redrawn, and the cursor stays where it
  // left it until something of ours is drawn or the model's cursor moves.
  void ForeignOutput(const ConsoleState& state);

  // The SGR sequence for a PC attribute on this terminal.
  std::string ColorSequence(uint8_t attribute) const;

 private:
  std::string Frame(const ConsoleState& state, bool last);
  void Position(std::string& out, int row, int column);
  std::string ShapeSequence(const std::optional<CursorShape>& shape) const;

  void Bells(std::string& out, const ConsoleState& state);

  host::Terminal& terminal_;
  const host::TerminalProfile& profile_;
  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  std::array<bool, kScreenRows * kScreenColumns> known_{};
  bool all_known_ = true;  // every entry of known_ is true
  unsigned shown_clears_ = 0;
  unsigned shown_bells_ = 0;
  std::optional<Tone> bell_tone_;  // what the Linux console's bell was set to; none: its own
  bool redraw_ = false;
  int sgr_ = -1;                            // attribute the terminal draws with; -1 unknown
  int cursor_row_ = 0, cursor_column_ = 0;  // 0: unknown
  std::optional<bool> visible_;
  std::optional<CursorShape> shape_;
  bool shape_known_ = true;  // false: the terminal may show any shape
  bool shape_changed_ = false;
  bool hid_cursor_ = false;
  struct Place {
    int row, column;
    bool operator==(const Place&) const = default;
  };
  std::optional<Place> foreign_cursor_;  // the model's cursor when another program took over
};

}  // namespace vella

#endif  // VELLA_CONSOLE_RENDERER_H_
