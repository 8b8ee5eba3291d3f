#include "console/output.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "host/failure.h"

namespace vella {
namespace {

void CheckRange(int value, int low, int high, const char* what) {
  if (value < low || value > high) Fail(std::string(what) + " out of range");
}

void ScrollTextArea(ConsoleState& s) {
  auto row = [&](int r) { return s.cells.data() + (r - 1) * kScreenColumns; };
  std::copy(row(2), row(kTextRows + 1), row(1));
  std::fill(row(kTextRows), row(kTextRows + 1), Cell{' ', Attribute(s.foreground, s.background)});
}

void NewLine(ConsoleState& s) {
  s.wrap_pending = false;
  s.column = 1;
  if (s.row >= kTextRows) {
    ScrollTextArea(s);
    s.row = kTextRows;
  } else {
    ++s.row;
  }
}

void PutCharacter(ConsoleState& s, uint8_t character) {
  if (s.wrap_pending) NewLine(s);
  s.At(s.row, s.column) = Cell{character, Attribute(s.foreground, s.background)};
  if (s.column == kScreenColumns) {
    s.wrap_pending = true;
  } else {
    ++s.column;
  }
}

}  // namespace

void ClearScreen() {
  ConsoleState& s = CurrentConsole().state();
  uint8_t attribute = Attribute(s.foreground, s.background);
  s.cells.Fill(Cell{' ', attribute});
  s.row = s.column = 1;
  s.wrap_pending = false;
  s.touched = true;
  ++s.clears;
  s.clear_attribute = attribute;
}

void SetColor(std::optional<int> foreground, std::optional<int> background) {
  if (foreground) CheckRange(*foreground, 0, 15, "foreground colour");
  if (background) CheckRange(*background, 0, 7, "background colour");
  ConsoleState& s = CurrentConsole().state();
  if (foreground) s.foreground = *foreground;
  if (background) s.background = *background;
  s.touched = true;
}

void MoveCursor(std::optional<int> row, std::optional<int> column) {
  if (row) CheckRange(*row, 1, kTextRows, "row");
  if (column) CheckRange(*column, 1, kScreenColumns, "column");
  ConsoleState& s = CurrentConsole().state();
  if (row) s.row = *row;
  if (column) s.column = *column;
  s.wrap_pending = false;
  s.touched = true;
}

void SetCursorShape(std::optional<bool> visible, std::optional<int> start,
                    std::optional<int> stop) {
  if (stop && !start) Fail("cursor stop line without a start line");
  if (start) CheckRange(*start, 0, 31, "cursor start line");
  if (stop) CheckRange(*stop, 0, 31, "cursor stop line");
  ConsoleState& s = CurrentConsole().state();
  if (visible) s.cursor_visible = *visible;
  if (start) s.shape = CursorShape{*start, stop.value_or(*start)};
  s.touched = true;
}

void WriteText(std::string_view text, LineEnd line_end) {
  ConsoleState& s = CurrentConsole().state();
  s.touched = true;
  int column = s.wrap_pending ? 1 : s.column;
  if (text.size() > static_cast<size_t>(kScreenColumns - column + 1) && column != 1) NewLine(s);
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    switch (c) {
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        NewLine(s);
        break;
      case '\n':
        NewLine(s);
        break;
      case '\a':
        ++s.bells;
        break;
      case '\t':
        do {
          PutCharacter(s, ' ');
        } while (!s.wrap_pending && (s.column - 1) % 8 != 0);
        break;
      default:
        PutCharacter(s, c);
    }
  }
  if (line_end) NewLine(s);
}

int CursorColumn() {
  const ConsoleState& s = CurrentConsole().state();
  return s.wrap_pending ? 1 : s.column;
}

bool IsMonochromeDisplay() { return CurrentConsole().Profile().monochrome; }

}  // namespace vella
