#include "console/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "console/cp437.h"

namespace vella {
namespace {

// Rows are compared as bytes.
static_assert(sizeof(Cell) == 2 && std::has_unique_object_representations_v<Cell>);
static_assert(sizeof(bool) == 1);

// PC colour numbers put red in bit 2 and blue in bit 0; ANSI the other way.
int AnsiColor(int pc_color) {
  return ((pc_color & 1) << 2) | (pc_color & 2) | ((pc_color & 4) >> 2);
}

void AppendNumber(std::string& out, int n) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

Renderer::Renderer(host::Terminal& terminal) : terminal_(terminal), profile_(terminal.Profile()) {
  // Until told otherwise, the terminal shows what the state starts with, so a
  // run that draws nothing sends nothing.
  known_.fill(true);
}

void Renderer::Invalidate() { redraw_ = true; }

void Renderer::ForeignOutput(const ConsoleState& state) {
  cursor_row_ = cursor_column_ = 0;
  sgr_ = -1;
  visible_.reset();
  foreign_cursor_ = Place{state.row, state.column};
}

std::string PcColorSequence(uint8_t attribute, bool linux_console) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (foreground >= 8) {
    // The Linux console has no 90-97; bold is its bright.
    if (linux_console) {
      out += "1;";
      AppendNumber(out, 30 + AnsiColor(foreground & 7));
    } else {
      AppendNumber(out, 90 + AnsiColor(foreground & 7));
    }
  } else {
    AppendNumber(out, 30 + AnsiColor(foreground));
  }
  out += ';';
  AppendNumber(out, 40 + AnsiColor(background));
  out += 'm';
  return out;
}

std::string Renderer::ColorSequence(uint8_t attribute) const {
  if (profile_.no_color) return "";
  return PcColorSequence(attribute, profile_.linux_console);
}

std::string Renderer::ShapeSequence(const std::optional<CursorShape>& shape) const {
  if (profile_.linux_console) {
    if (!shape) return "\x1b[?0c";
    int height = shape->stop >= shape->start ? shape->stop - shape->start + 1 : 16;
    int size = height <= 2 ? 2 : height <= 4 ? 3 : height <= 8 ? 4 : height <= 11 ? 5 : 6;
    return "\x1b[?" + std::to_string(size) + "c";
  }
  if (!shape) return "\x1b[0 q";
  bool thin = shape->stop >= shape->start && shape->stop - shape->start <= 1;
  return thin ? "\x1b[3 q" : "\x1b[1 q";
}

void Renderer::Position(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

std::string Renderer::Frame(const ConsoleState& state, bool last) {
  std::string out;
  if (!state.touched && !redraw_) return out;
  host::WindowSize size = terminal_.Size();
  int rows = std::min(size.rows, kScreenRows);
  int columns = std::min(size.columns, kScreenColumns);
  bool drew = false;  // anything that moves the terminal's cursor

  if (redraw_ || state.clears != shown_clears_) {
    // A clear leaves the cursor's shape alone; after another program had the
    // terminal, the shape is not known.
    if (redraw_ && shape_changed_) shape_known_ = false;
    uint8_t attribute = redraw_ ? Attribute(7, 0) : state.clear_attribute;
    out += ColorSequence(attribute);
    sgr_ = attribute;
    out += "\x1b[2J";
    drew = true;
    shown_.fill(Cell{' ', attribute});
    // Without background-colour erase the cleared cells show the terminal's
    // default colours: every one of them is painted below. Without colour
    // there is nothing to paint.
    bool filled = !redraw_ && (profile_.background_color_erase || profile_.no_color);
    known_.fill(filled);
    all_known_ = filled;
    shown_clears_ = state.clears;
    redraw_ = false;
    visible_.reset();
  }
  Bells(out, state);

  // Often nothing but a clear happened: one comparison of the whole screen.
  bool all_shown = all_known_ && std::memcmp(shown_.data(), state.cells.data(), sizeof shown_) == 0;
  if (!all_shown) {
    for (int r = 1; r <= rows; ++r) {
      // Most rows are as shown (every row, after a clear): skip them whole.
      size_t row_start = static_cast<size_t>((r - 1) * kScreenColumns);
      size_t row_width = static_cast<size_t>(columns);
      if ((all_known_ || std::memchr(&known_[row_start], false, row_width) == nullptr) &&
          std::memcmp(&shown_[row_start], &state.cells[row_start], row_width * sizeof(Cell)) == 0)
        continue;
      for (int c = 1; c <= columns; ++c) {
        size_t i = static_cast<size_t>((r - 1) * kScreenColumns + c - 1);
        const Cell& cell = state.cells[i];
        if (known_[i] && shown_[i] == cell) continue;
        Position(out, r, c);
        drew = true;
        if (sgr_ != cell.attribute) {
          out += ColorSequence(cell.attribute);
          sgr_ = cell.attribute;
        }
        AppendCp437(out, cell.character, profile_.charset);
        shown_[i] = cell;
        known_[i] = true;
        // In the last column the terminal's own cursor waits to wrap: unknown.
        if (c == size.columns) {
          cursor_row_ = cursor_column_ = 0;
        } else {
          ++cursor_column_;
        }
      }
    }
    // Every cell the terminal has room for is known now.
    all_known_ = rows == kScreenRows && columns == kScreenColumns;
  }

  if (foreign_cursor_ && (drew || *foreign_cursor_ != Place{state.row, state.column}))
    foreign_cursor_.reset();
  uint8_t current = Attribute(state.foreground, state.background);
  if (sgr_ != current) {
    out += ColorSequence(current);
    sgr_ = current;
  }
  if (!foreign_cursor_)
    Position(out, std::min(state.row, size.rows), std::min(state.column, columns));
  if (last) {
    // The console's bell as it was before the run.
    if (bell_tone_) {
      out += "\x1b[10]\x1b[11]";
      bell_tone_.reset();
    }
    // The user's shell gets the cursor back as it was before the run.
    if (shape_changed_ && (shape_ || !shape_known_)) {
      out += ShapeSequence(std::nullopt);
      shape_.reset();
      shape_known_ = true;
    }
    if (hid_cursor_ && visible_ != true) {
      out += "\x1b[?25h";
      visible_ = true;
    }
    return out;
  }
  if (state.cursor_visible && (shape_ != state.shape || !shape_known_)) {
    out += ShapeSequence(state.shape);
    shape_ = state.shape;
    shape_known_ = true;
    shape_changed_ = true;
  }
  if (visible_ != state.cursor_visible) {
    out += state.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    visible_ = state.cursor_visible;
    hid_cursor_ = hid_cursor_ || !state.cursor_visible;
  }
  return out;
}

void Renderer::Bells(std::string& out, const ConsoleState& state) {
  if (shown_bells_ == state.bells) return;
  // The Linux console's bell takes a pitch and a length; elsewhere a bell is
  // all there is.
  if (profile_.linux_console && bell_tone_ != state.bell_tone) {
    out += "\x1b[10";
    if (state.bell_tone) {
      out += ';';
      AppendNumber(out, state.bell_tone->hertz);
    }
    out += "]\x1b[11";
    if (state.bell_tone) {
      out += ';';
      AppendNumber(out, state.bell_tone->milliseconds);
    }
    out += ']';
    bell_tone_ = state.bell_tone;
  }
  for (; shown_bells_ != state.bells; ++shown_bells_) out += '\a';
}

void Renderer::Flush(const ConsoleState& state) {
  std::string frame = Frame(state, false);
  if (!frame.empty()) terminal_.Write(frame);
}

void Renderer::Finish(const ConsoleState& state) {
  std::string frame = Frame(state, true);
  if (!frame.empty()) terminal_.Write(frame);
}

}  // namespace vella
