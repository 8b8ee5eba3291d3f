// The console's state for the whole run: an 80x25 screen of code page 437
// cells, the current colours and the cursor. The screen operations change
// only this; the renderer shows it on the terminal.
#ifndef VELLA_CONSOLE_SCREEN_STATE_H_
#define VELLA_CONSOLE_SCREEN_STATE_H_

#include <array>
#include <cstdint>
#include <optional>

namespace vella {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kTextRows = 24;  // line ends scroll rows 1 to 24

// A PC text attribute: background in the high nibble, foreground in the low.
inline constexpr uint8_t Attribute(int foreground, int background) {
  return static_cast<uint8_t>((background << 4) | foreground);
}

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = Attribute(7, 0);
  bool operator==(const Cell&) const = default;
};

struct CursorShape {
  int start = 0;
  int stop = 0;
  bool operator==(const CursorShape&) const = default;
};

// A tone's pitch and length, for a terminal whose bell has them.
struct Tone {
  int hertz = 0;
  int milliseconds = 0;
  bool operator==(const Tone&) const = default;
};

struct ConsoleState {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int foreground = 7;
  int background = 0;
  int row = 1;  // counted from 1
  int column = 1;
  // Text was written into column 80 and nothing followed yet: the next
  // character goes to column 1 of the next row.
  bool wrap_pending = false;
  bool cursor_visible = false;
  std::optional<CursorShape> shape;  // none until set: the terminal's own

  // What the renderer needs beyond the cells: whether anything was done at
  // all, the last ClearScreen (so it can erase in one sequence) and the bells.
  bool touched = false;
  unsigned clears = 0;
  uint8_t clear_attribute = Attribute(7, 0);
  unsigned bells = 0;
  std::optional<Tone> bell_tone;  // how the bells ring; none: the terminal's own way

  Cell& At(int r, int c) { return cells[static_cast<size_t>((r - 1) * kScreenColumns + c - 1)]; }
  const Cell& At(int r, int c) const {
    return cells[static_cast<size_t>((r - 1) * kScreenColumns + c - 1)];
  }
};

}  // namespace vella

#endif  // VELLA_CONSOLE_SCREEN_STATE_H_
