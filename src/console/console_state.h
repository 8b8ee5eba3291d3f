// The console's state for the whole run: an 80x25 screen of code page 437
// cells, the current colours and the cursor. The screen operations change
// only this; the renderer shows it on the terminal.
#ifndef VELLA_CONSOLE_CONSOLE_STATE_H_
#define VELLA_CONSOLE_CONSOLE_STATE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

namespace vella {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kTextRows = 24;  // line ends scroll rows 1 to 24

// A PC text attribute: background in the high nibble, foreground in the low.
inline constexpr uint8_t Attribute(int foreground, int background) {
  return static_cast<uint8_t>((background << 4) | foreground);
}

// The ANSI number of PC colour 0 to 7: PC colour numbers put red in bit 2
// and blue in bit 0, ANSI the other way.
inline constexpr int AnsiColor(int pc_color) {
  return ((pc_color & 1) << 2) | (pc_color & 2) | ((pc_color & 4) >> 2);
}

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = Attribute(7, 0);
  bool operator==(const Cell&) const = default;
};

// The 80x25 screen's worth of `T`, one per cell. A fill is recorded, not
// done: the values are written out when one of them is first changed, so a
// screen that is only ever cleared costs nothing to build, clear or compare
// (bench/run: about 3,200 of an ordinary call's 21,500 instructions, against
// arrays filled and compared).
template <typename T>
class Grid {
 public:
  static constexpr size_t kSize = kScreenRows * kScreenColumns;
  // Compared as bytes when both are written out.
  static_assert(std::has_unique_object_representations_v<T> && std::is_trivially_copyable_v<T>);

  explicit Grid(T value = T{}) : fill_(value) {}

  void Fill(T value) {
    fill_ = value;
    written_out_ = false;
  }
  const T& operator[](size_t i) const { return written_out_ ? values_[i] : fill_; }
  T& operator[](size_t i) { return data()[i]; }
  // All of them, written out, to be changed.
  T* data() {
    if (!values_) values_ = std::make_unique<T[]>(kSize);
    if (!written_out_) {
      std::fill(values_.get(), values_.get() + kSize, fill_);
      written_out_ = true;
    }
    return values_.get();
  }

  // Whether the `count` values from `start` are all `value`.
  bool All(T value, size_t start = 0, size_t count = kSize) const {
    if (!written_out_) return fill_ == value;
    return std::all_of(&values_[start], &values_[start] + count,
                       [&](const T& v) { return v == value; });
  }
  // Whether the `count` values from `start` are those of `other`.
  bool Same(const Grid& other, size_t start = 0, size_t count = kSize) const {
    if (!other.written_out_) return All(other.fill_, start, count);
    if (!written_out_) return other.All(fill_, start, count);
    return std::memcmp(&values_[start], &other.values_[start], count * sizeof(T)) == 0;
  }

 private:
  T fill_;
  bool written_out_ = false;
  // On the heap, and only once written out: a screen that is only cleared
  // leaves the run's stack a few pages shorter.
  std::unique_ptr<T[]> values_;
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
  Grid<Cell> cells;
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

#endif  // VELLA_CONSOLE_CONSOLE_STATE_H_
