/*
 * Runs the screen output operations and checks the console model they leave behind: cells, cursor,
 * colours, cursor shape and bell count. Positions count from 1, and the text area is rows 1 to 24.
 * The wrapping tests rest on one rule: a text that fills column 80 leaves the cursor there, and
 * the move to the next row waits for more text or a line end.
 */
#include "console/output.h"

#include <gtest/gtest.h>

#include <string>

#include "host/failure.h"
#include "support/console_fixture.h"

namespace vella {
namespace {

using ScreenTest = ConsoleTest;

TEST_F(ScreenTest, ClearScreenFillsAllRowsInCurrentColours) {
  MoveCursor(7, 9);
  SetColor(14, 1);
  ClearScreen();
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      ASSERT_EQ(state().At(r, c), (Cell{' ', Attribute(14, 1)})) << r << "," << c;
  EXPECT_EQ(state().row, 1);
  EXPECT_EQ(state().column, 1);
}

TEST_F(ScreenTest, ArgumentsLeftOutKeepTheirValues) {
  SetColor(3, 5);
  SetColor(12);
  EXPECT_EQ(state().foreground, 12);
  EXPECT_EQ(state().background, 5);
  SetColor(std::nullopt, 2);
  EXPECT_EQ(state().foreground, 12);
  EXPECT_EQ(state().background, 2);

  MoveCursor(10, 20);
  MoveCursor(std::nullopt, 33);
  EXPECT_EQ(state().row, 10);
  EXPECT_EQ(state().column, 33);
  MoveCursor(4);
  EXPECT_EQ(state().row, 4);
  EXPECT_EQ(state().column, 33);

  // A start line without a stop gives a shape of one line, {13, 13}. Naming only the visibility,
  // as the next call does, leaves that shape alone.
  SetCursorShape(std::nullopt, 13);
  EXPECT_EQ(state().shape, (CursorShape{13, 13}));
  SetCursorShape(true);
  EXPECT_TRUE(state().cursor_visible);
  EXPECT_EQ(state().shape, (CursorShape{13, 13}));
  SetCursorShape(false, 5, 10);
  EXPECT_FALSE(state().cursor_visible);
  EXPECT_EQ(state().shape, (CursorShape{5, 10}));
}

TEST_F(ScreenTest, OutOfRangeArgumentsFail) {
  struct Case {
    const char* name;
    void (*call)();
  };
  // Row 25 is refused although the model has such a row, because the cursor is kept to the text
  // area. A stop line needs a start, while a start alone is accepted.
  const Case cases[] = {
      {"row 0", [] { MoveCursor(0, 1); }},
      {"row 25", [] { MoveCursor(25, 1); }},
      {"column 0", [] { MoveCursor(1, 0); }},
      {"column 81", [] { MoveCursor(1, 81); }},
      {"foreground 16", [] { SetColor(16); }},
      {"foreground -1", [] { SetColor(-1); }},
      {"background 8", [] { SetColor(7, 8); }},
      {"scan line 32", [] { SetCursorShape(true, 32); }},
      {"stop line 32", [] { SetCursorShape(true, 1, 32); }},
      {"stop without start", [] { SetCursorShape(true, std::nullopt, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.call(), Failure);
  }
  // A failed operation changes nothing.
  EXPECT_EQ(state().row, 1);
  EXPECT_EQ(state().foreground, 7);
  // SetCursorShape(true, 1, 32) has a valid start, so a shape here would mean it was stored before
  // the stop line was checked.
  EXPECT_FALSE(state().shape.has_value());
}

TEST_F(ScreenTest, WriteTextPlacesTextByTheRoomLeftOnTheRow) {
  struct Case {
    const char* name;
    int column;
    size_t length;
    int first_row, first_column;  // where the text's first character lands
    int end_row, end_column;      // the cursor after it, no line end
    int cursor_column;            // what CursorColumn reports then
  };
  // Column 30 leaves 51 cells, too few for 60, so that text starts on row 6; column 21 leaves
  // exactly 60. From column 1 a line end would gain no room, so 81 characters fill row 5 and the
  // last lands on row 6.
  const Case cases[] = {
      {"60 from column 30: line end first", 30, 60, 6, 1, 6, 61, 61},
      {"60 from column 21: fills the row exactly", 21, 60, 5, 21, 5, 80, 1},
      {"80 from column 1: no line end first", 1, 80, 5, 1, 5, 80, 1},
      {"81 from column 1: wraps", 1, 81, 5, 1, 6, 2, 2},
      {"one character in column 80", 80, 1, 5, 80, 5, 80, 1},
      {"empty text", 40, 0, 5, 40, 5, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    MoveCursor(5, c.column);
    WriteText(std::string(c.length, 'x'), kNoLineEnd);
    if (c.length > 0) {
      EXPECT_EQ(state().At(c.first_row, c.first_column).character, 'x');
      if (c.first_column > 1) {
        EXPECT_EQ(state().At(c.first_row, c.first_column - 1).character, ' ');
      }
    }
    EXPECT_EQ(state().row, c.end_row);
    EXPECT_EQ(state().column, c.end_column);
    // After a full row the two differ: the model's column stays 80, while CursorColumn gives 1,
    // where the next character goes.
    EXPECT_EQ(CursorColumn(), c.cursor_column);
  }
}

TEST_F(ScreenTest, LineEndAfterAFullRowAdvancesOnce) {
  MoveCursor(5, 21);
  // The text ends in column 80 with its wrap still waiting; the line end uses up that wrap, giving
  // row 6 and not row 7.
  WriteText(std::string(60, 'x'), kLineEnd);
  EXPECT_EQ(state().row, 6);
  EXPECT_EQ(state().column, 1);
  // The next text after a full row without line end starts on the next row.
  MoveCursor(8, 1);
  WriteText(std::string(80, 'a'), kNoLineEnd);
  WriteText("b", kNoLineEnd);
  EXPECT_EQ(RowText(9, 1, 2), "b ");
}

TEST_F(ScreenTest, LineEndOnRow24ScrollsTheTextAreaOnly) {
  SetColor(7, 0);
  ClearScreen();
  MoveCursor(1, 1);
  WriteText("top", kNoLineEnd);
  MoveCursor(2, 1);
  WriteText("second", kNoLineEnd);
  state().At(25, 1).character = 'z';  // row 25 is outside the text area
  SetColor(15, 4);
  MoveCursor(24, 1);
  // The scroll drops "top", moves "second" from row 2 to row 1 and takes "bottom" from row 24 to
  // row 23.
  WriteText("bottom", kLineEnd);
  EXPECT_EQ(RowText(1, 1, 6), "second");
  EXPECT_EQ(RowText(23, 1, 6), "bottom");
  EXPECT_EQ(state().At(24, 1), (Cell{' ', Attribute(15, 4)}));  // new row in current colours
  EXPECT_EQ(state().At(25, 1).character, 'z');
  EXPECT_EQ(state().row, 24);
  EXPECT_EQ(state().column, 1);

  // Wrapping past column 80 of row 24 scrolls too.
  MoveCursor(24, 79);
  // This fills columns 79 and 80 without scrolling; the "c" then sets off the waiting wrap, and
  // with it the scroll.
  WriteText("ab", kNoLineEnd);
  WriteText("c", kNoLineEnd);
  EXPECT_EQ(RowText(23, 79, 80), "ab");
  EXPECT_EQ(RowText(24, 1, 1), "c");
}

TEST_F(ScreenTest, ControlCharactersActOnTheCursor) {
  MoveCursor(3, 5);
  // CR LF counts as one line end, and so does a lone CR or LF, so the letters land on four
  // successive rows.
  WriteText("a\r\nb\rc\nd", kNoLineEnd);
  EXPECT_EQ(RowText(3, 5, 5), "a");
  EXPECT_EQ(RowText(4, 1, 1), "b");
  EXPECT_EQ(RowText(5, 1, 1), "c");
  EXPECT_EQ(RowText(6, 1, 1), "d");

  MoveCursor(8, 3);
  WriteText("x\ty\a", kNoLineEnd);
  EXPECT_EQ(RowText(8, 3, 10), "x     y ");  // tab from column 4 to column 9
  EXPECT_EQ(RowText(8, 9, 9), "y");
  EXPECT_EQ(state().bells, 1u);

  MoveCursor(10, 1);
  WriteText("\x1b\x01\x7f\xfe", kNoLineEnd);  // shown as glyphs
  EXPECT_EQ(RowText(10, 1, 4), "\x1b\x01\x7f\xfe");
}

TEST_F(ScreenTest, MonochromeIsTheTerminalProfiles) {
  EXPECT_FALSE(IsMonochromeDisplay());
  // Changed after the first answer, so the second call has to consult the profile again.
  terminal.profile = host::ProfileOf({"TERM=vt100"});
  EXPECT_TRUE(IsMonochromeDisplay());
}

}  // namespace
}  // namespace vella
