#include "console/renderer.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "text/cp437.h"

namespace vella {
namespace {

// A control sequence is put together here and appended whole: one append
// costs as much as a few characters' worth of formatting.
class Sequence {
 public:
  explicit Sequence(std::string_view start) : end_(std::copy(start.begin(), start.end(), text_)) {}
  Sequence& operator<<(char c) {
    *end_++ = c;
    return *this;
  }
  Sequence& operator<<(int n) {
    end_ = std::to_chars(end_, text_ + sizeof text_, n).ptr;
    return *this;
  }
  std::string_view text() const { return {text_, static_cast<size_t>(end_ - text_)}; }

 private:
  char text_[32];  // the longest: ESC [ 0 ; 1 ; 3 7 ; 4 7 m
  char* end_;
};

}  // namespace

Renderer::Renderer(host::Terminal& terminal) : terminal_(terminal), profile_(terminal.Profile()) {
  frame_.reserve(FrameRoom::kSize - 1);
}

char* Renderer::FrameAllocator::allocate(size_t n) {
  if (room_->in_use || n > FrameRoom::kSize) return static_cast<char*>(::operator new(n));
  room_->in_use = true;
  return room_->bytes;
}

void Renderer::FrameAllocator::deallocate(char* p, size_t) {
  if (p == room_->bytes) {
    room_->in_use = false;
  } else {
    ::operator delete(p);  // the unsized form: clang has the sized one only when asked
  }
}

const host::TerminalFamilyRow& Renderer::Family() const { return host::FamilyRow(profile_.family); }

void Renderer::Invalidate() {
  shown_.known.Fill(false);
  shown_.all_known = false;
  shown_.sgr = -1;
  // Whoever had the terminal meanwhile may have moved its cursor.
  shown_.cursor = {};
  shown_.visible.reset();
  // A clear leaves the cursor's shape alone; after another program had the
  // terminal, a shape of ours is not known.
  if (set_shape_) shown_.shape_known = false;
  redraw_ = true;
}

void Renderer::ForeignOutput(const ConsoleState& state) {
  shown_.cursor = {};
  shown_.sgr = -1;
  shown_.visible.reset();
  foreign_cursor_ = Place{state.row, state.column};
}

namespace {

struct ColorSequence {
  char text[16] = {};  // the longest: ESC [ 0 ; 1 ; 3 7 ; 4 0 m
  uint8_t size = 0;
  constexpr void Add(std::string_view part) {
    for (char c : part) text[size++] = c;
  }
  constexpr void AddNumber(int n) {  // two digits, as every one here has
    text[size++] = static_cast<char>('0' + n / 10);
    text[size++] = static_cast<char>('0' + n % 10);
  }
};

constexpr ColorSequence MakeColorSequence(uint8_t attribute, bool linux_console) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  ColorSequence sequence;
  sequence.Add("\x1b[0;");
  if (foreground >= 8) {
    // The Linux console has no 90-97; bold is its bright.
    if (linux_console) {
      sequence.Add("1;");
      sequence.AddNumber(30 + AnsiColor(foreground & 7));
    } else {
      sequence.AddNumber(90 + AnsiColor(foreground & 7));
    }
  } else {
    sequence.AddNumber(30 + AnsiColor(foreground));
  }
  sequence.Add(";");
  sequence.AddNumber(40 + AnsiColor(background));
  sequence.Add("m");
  return sequence;
}

// Every attribute's (blinking is not shown), made at compile time: most
// frames send one or two, and taking one from here costs half of putting it
// together (bench/run: 90 instructions fewer for an ordinary call).
using ColorSequences = std::array<ColorSequence, 128>;
constexpr ColorSequences MakeColorSequences(bool linux_console) {
  ColorSequences sequences;
  for (int attribute = 0; attribute < 128; ++attribute)
    sequences[attribute] = MakeColorSequence(static_cast<uint8_t>(attribute), linux_console);
  return sequences;
}
constexpr ColorSequences kColorSequences = MakeColorSequences(false);
constexpr ColorSequences kLinuxColorSequences = MakeColorSequences(true);

std::string_view ColorSequenceOf(uint8_t attribute, bool linux_console) {
  const ColorSequence& sequence =
      (linux_console ? kLinuxColorSequences : kColorSequences)[attribute & 0x7F];
  return {sequence.text, sequence.size};
}

}  // namespace

void AppendPcColorSequence(std::string& out, uint8_t attribute, bool linux_console) {
  out += ColorSequenceOf(attribute, linux_console);
}

std::string PcColorSequence(uint8_t attribute, bool linux_console) {
  std::string out;
  AppendPcColorSequence(out, attribute, linux_console);
  return out;
}

void Renderer::AppendColorSequence(FrameText& out, uint8_t attribute) const {
  if (!profile_.no_color)
    out += ColorSequenceOf(attribute, Family().colours == host::ColourForm::kBoldIsBright);
}

std::string Renderer::ShapeSequence(const std::optional<CursorShape>& shape) const {
  if (Family().cursor == host::CursorForm::kConsoleSize) {
    if (!shape) return "\x1b[?0c";
    int height = shape->stop >= shape->start ? shape->stop - shape->start + 1 : 16;
    int size = height <= 2 ? 2 : height <= 4 ? 3 : height <= 8 ? 4 : height <= 11 ? 5 : 6;
    return "\x1b[?" + std::to_string(size) + "c";
  }
  if (!shape) return "\x1b[" + std::to_string(own_style_.value_or(0)) + " q";
  bool thin = shape->stop >= shape->start && shape->stop - shape->start <= 1;
  return thin ? "\x1b[3 q" : "\x1b[1 q";
}

void Renderer::Position(FrameText& out, int row, int column) {
  if (shown_.cursor == Place{row, column}) return;
  out += (Sequence("\x1b[") << row << ';' << column << 'H').text();
  shown_.cursor = {row, column};
}

std::string_view Renderer::Frame(const ConsoleState& state, bool last) {
  FrameText& out = frame_;
  out.clear();
  if (!state.touched && !redraw_) return out;
  host::WindowSize size = terminal_.Size();
  bool drew = false;  // anything that moves the terminal's cursor
  if (redraw_ || state.clears != clears_sent_) {
    Clear(out, state);
    drew = true;
  }
  Bells(out, state);
  if (ChangedCells(out, state, size)) drew = true;
  PlaceCursor(out, state, size, drew);
  if (last) {
    GiveBack(out);
  } else {
    CursorLook(out, state);
  }
  return out;
}

// The whole screen erased in one sequence: in the model's clear colours, or
// after Invalidate in the terminal's usual ones.
void Renderer::Clear(FrameText& out, const ConsoleState& state) {
  uint8_t attribute = redraw_ ? Attribute(7, 0) : state.clear_attribute;
  AppendColorSequence(out, attribute);
  shown_.sgr = attribute;
  out += "\x1b[2J";
  shown_.cells.Fill(Cell{' ', attribute});
  // Without background-colour erase the cleared cells show the terminal's
  // default colours: ChangedCells paints every one of them. Without colour
  // there is nothing to paint.
  bool filled = !redraw_ && (profile_.background_color_erase || profile_.no_color);
  shown_.known.Fill(filled);
  shown_.all_known = filled;
  shown_.visible.reset();
  clears_sent_ = state.clears;
  redraw_ = false;
}

void Renderer::Bells(FrameText& out, const ConsoleState& state) {
  if (bells_sent_ == state.bells) return;
  // The Linux console's bell takes a pitch and a length; elsewhere a bell is
  // all there is.
  if (Family().bell_tone && shown_.bell_tone != state.bell_tone) {
    Sequence pitch("\x1b[10");
    Sequence length("\x1b[11");
    if (state.bell_tone) {
      pitch << ';' << state.bell_tone->hertz;
      length << ';' << state.bell_tone->milliseconds;
    }
    out += (pitch << ']').text();
    out += (length << ']').text();
    shown_.bell_tone = state.bell_tone;
  }
  for (; bells_sent_ != state.bells; ++bells_sent_) out += '\a';
}

// The cells the terminal has room for that differ from what it shows or are
// not known; true when any was sent.
bool Renderer::ChangedCells(FrameText& out, const ConsoleState& state, host::WindowSize size) {
  // Often nothing but a clear happened: both are that clear, nothing to compare.
  if (shown_.all_known && shown_.cells.Same(state.cells)) return false;
  int rows = std::min(size.rows, kScreenRows);
  int columns = std::min(size.columns, kScreenColumns);
  bool drew = false;
  for (int r = 1; r <= rows; ++r) {
    // Most rows are as shown (every row, after a clear): skip them whole.
    size_t row_start = static_cast<size_t>((r - 1) * kScreenColumns);
    size_t row_width = static_cast<size_t>(columns);
    if ((shown_.all_known || shown_.known.All(true, row_start, row_width)) &&
        shown_.cells.Same(state.cells, row_start, row_width))
      continue;
    for (int c = 1; c <= columns; ++c) {
      size_t i = static_cast<size_t>((r - 1) * kScreenColumns + c - 1);
      const Cell& cell = state.cells[i];
      if (shown_.known[i] && std::as_const(shown_.cells)[i] == cell) continue;
      if (!Bridge(out, r, c)) Position(out, r, c);
      drew = true;
      if (shown_.sgr != cell.attribute) {
        AppendColorSequence(out, cell.attribute);
        shown_.sgr = cell.attribute;
      }
      AppendCharacter(out, cell.character);
      shown_.cells[i] = cell;
      shown_.known[i] = true;
      // In the last column the terminal's own cursor waits to wrap: unknown.
      if (c == size.columns) {
        shown_.cursor = {};
      } else {
        ++shown_.cursor.column;
      }
    }
  }
  // Every cell the terminal has room for is known now.
  shown_.all_known = rows == kScreenRows && columns == kScreenColumns;
  return drew;
}

// From the cursor, when it stands left of `column` on `row`, to `column` by
// writing the cells between as the terminal shows them: when they are fewer
// bytes than a move and need no other colour (the rule curses and termbox
// use). False when the cursor is still to be moved.
bool Renderer::Bridge(FrameText& out, int row, int column) {
  if (shown_.cursor.row != row || shown_.cursor.column >= column) return false;
  // The move it saves: ESC [ row ; column H.
  auto digits = [](int n) { return n >= 10 ? 2u : 1u; };
  size_t move = 4 + digits(row) + digits(column);
  size_t mark = out.size();
  const Grid<Cell>& cells = shown_.cells;
  for (int c = shown_.cursor.column; c < column; ++c) {
    size_t i = static_cast<size_t>((row - 1) * kScreenColumns + c - 1);
    if (!shown_.known[i] || cells[i].attribute != shown_.sgr) {
      out.resize(mark);
      return false;
    }
    AppendCharacter(out, cells[i].character);
    if (out.size() - mark >= move) {
      out.resize(mark);
      return false;
    }
  }
  shown_.cursor.column = column;
  return true;
}

void Renderer::AppendCharacter(FrameText& out, uint8_t character) const {
  std::string shown;  // one to three bytes: never on the heap
  AppendCp437(shown, character, profile_.charset);
  out += shown;
}

// The cursor where the model has it, in the model's colours for what is
// written next; after another program's output, where that left it until
// something of ours is drawn or the model's cursor moves.
void Renderer::PlaceCursor(FrameText& out, const ConsoleState& state, host::WindowSize size,
                           bool drew) {
  if (foreign_cursor_ && (drew || *foreign_cursor_ != Place{state.row, state.column}))
    foreign_cursor_.reset();
  uint8_t current = Attribute(state.foreground, state.background);
  if (shown_.sgr != current) {
    AppendColorSequence(out, current);
    shown_.sgr = current;
  }
  if (!foreign_cursor_) {
    Position(out, std::min(state.row, size.rows),
             std::min({state.column, size.columns, kScreenColumns}));
  }
}

// The cursor's shape (set only while it shows) and whether it shows.
void Renderer::CursorLook(FrameText& out, const ConsoleState& state) {
  if (state.cursor_visible && (shown_.shape != state.shape || !shown_.shape_known)) {
    out += ShapeSequence(state.shape);
    shown_.shape = state.shape;
    shown_.shape_known = true;
    set_shape_ = true;
  }
  if (shown_.visible != state.cursor_visible) {
    out += state.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    shown_.visible = state.cursor_visible;
    hid_cursor_ = hid_cursor_ || !state.cursor_visible;
  }
}

// The user's shell gets the terminal back as it was before the run: the
// console's bell, the cursor's shape, the cursor shown.
void Renderer::GiveBack(FrameText& out) {
  if (shown_.bell_tone) {
    out += "\x1b[10]\x1b[11]";
    shown_.bell_tone.reset();
  }
  if (set_shape_ && (shown_.shape || !shown_.shape_known)) {
    out += ShapeSequence(std::nullopt);
    shown_.shape.reset();
    shown_.shape_known = true;
  }
  if (hid_cursor_ && shown_.visible != true) {
    out += "\x1b[?25h";
    shown_.visible = true;
  }
}

void Renderer::Flush(const ConsoleState& state) {
  std::string_view frame = Frame(state, false);
  if (!frame.empty()) terminal_.Write(frame);
}

void Renderer::Finish(const ConsoleState& state) {
  std::string_view frame = Frame(state, true);
  if (!frame.empty()) terminal_.Write(frame);
}

}  // namespace vella
