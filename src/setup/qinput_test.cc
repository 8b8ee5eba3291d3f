/*
 * Feeds scripted keys to QINPUT and checks the text, the last key, the flag, the cursor, the tone
 * and the cells it painted. The fixture draws a field between marker characters, switches colour,
 * types the keys and makes one call, so that a cell drawn by the editor can be recognised by its
 * colour. It closes the input after the keys, so a call that wants more of them throws instead of
 * waiting. A table holds the single-call cases; separate tests cover the cursor's look, repeated
 * calls, refused columns and the end of input.
 */
#include "setup/qinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/output.h"
#include "console/pc_keys.h"
#include "host/failure.h"
#include "support/console_fixture.h"
#include "support/keys.h"

namespace vella {
namespace {

// Keys as a terminal sends them.
using testing::kBackspace;
using testing::kDelete;
using testing::kDown;
using testing::kEnd;
using testing::kHome;
using testing::kInsert;
using testing::kLeft;
using testing::kRight;
using testing::kShiftTab;
using testing::kUp;
constexpr char kEnter[] = "\r";
// LastKey of an extended key: minus its scan code.
constexpr int16_t Ext(uint8_t scan_code) { return static_cast<int16_t>(-scan_code); }

constexpr int kRow = 6;
constexpr int kStart = 10;
constexpr int kEndColumn = 69;
constexpr int kWidth = kEndColumn - kStart + 1;
// What the field shows before the call, and the colours it was drawn in; the
// editor draws in other colours, so its writes can be told from the rest.
constexpr uint8_t kOldAttribute = Attribute(7, 0);
constexpr uint8_t kEditAttribute = Attribute(14, 1);

// Brings text to the field's full 60 columns, because FieldText comes back without trailing blanks
// while the screen still shows them. Longer text would be cut.
std::string Padded(std::string text) {
  text.resize(kWidth, ' ');
  return text;
}

// The field's columns, '#' where the editor wrote, '.' where it did not.
std::string Painted(int from = 0, int to = -1) {
  // The defaults give an empty range, so Painted() means nothing was drawn; Painted(10, 11) marks
  // the first two columns. Both ends are screen columns and must lie within 10 to 69.
  std::string marks(kWidth, '.');
  for (int c = from; c <= to; ++c) marks[static_cast<size_t>(c - kStart)] = '#';
  return marks;
}

// 60 distinct characters, so a shift shows.
const std::string kFull = [] {
  std::string text;
  // The alphabet starts again after 26 characters, so neighbours differ: position 1 is 'A',
  // position 59 'G' and position 60 'H'.
  for (int i = 0; i < kWidth; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}();

// What one call leaves behind. The member order matters, since Call fills it from a braced list.
struct Outcome {
  std::string field;
  int16_t last_key = 0;
  int16_t exit_flag = 0;
  int column = 0;
  bool tone = false;
};

class QinputTest : public ConsoleTest {
 protected:
  // Shows `text` in the field with marks around it, puts the cursor in
  // `column` and calls the editor once with `keys` typed.
  Outcome Edit(const std::string& text, int column, const std::string& keys) {
    SetColor(7, 0);
    MoveCursor(kRow, 1);
    WriteText(std::string(kStart - 1, '<'), kNoLineEnd);
    // Only the first 60 characters go on the screen, while Call still receives the whole text, so
    // the cut to the field's width is left to QINPUT.
    WriteText(Padded(text.substr(0, std::min<size_t>(text.size(), kWidth))), kNoLineEnd);
    WriteText(std::string(kScreenColumns - kEndColumn, '>'), kNoLineEnd);
    // The colour changes after the drawing above and before the call, which lets PaintedNow tell
    // the two apart.
    SetColor(14, 1);
    MoveCursor(kRow, column);
    terminal.Type(keys);
    terminal.EndInput();
    return Call(text);
  }

  Outcome Call(std::string text) {
    // The counter is compared across the call, because earlier calls in the same test may have
    // rung it.
    unsigned bells = state().bells;
    // QINPUT does not set 99, so a 0 or -1 afterwards must come from the call.
    int16_t exit_flag = 99, last_key = 0;
    int16_t start = kStart, end = kEndColumn;
    QINPUT(exit_flag, text, start, end, last_key);
    EXPECT_EQ(start, kStart);
    EXPECT_EQ(end, kEndColumn);
    EXPECT_EQ(state().row, kRow);
    return {text, last_key, exit_flag, CursorColumn(), state().bells > bells};
  }

  std::string PaintedNow() const {
    std::string marks;
    // Compares colour, not characters, so a blank or an identical character written again still
    // counts as drawn.
    for (int c = kStart; c <= kEndColumn; ++c)
      marks += console.state().At(kRow, c).attribute == kEditAttribute ? '#' : '.';
    return marks;
  }
};

TEST_F(QinputTest, KeyTable) {
  struct Case {
    const char* name;
    std::string text;  // in FieldText and on the screen
    // Position 1 is column 10, but a call starts at column minus 10: entry column 11 also starts
    // at position 1, and 13 at position 3.
    int column;        // cursor column on entry
    std::string keys;
    std::string field;  // FieldText out
    int16_t last_key;
    int16_t exit_flag;
    // A key that ends the call without editing leaves the cursor on the start position: Tab from
    // column 11 ends on 10. After Right off the end it stays on 69, while a typed character
    // carries it to 70.
    int column_after;
    bool tone;
    // Inserting or deleting redraws from its position to column 69, while overwriting draws one
    // cell.
    std::string painted;
  };
  const std::string full59 = kFull.substr(0, 59);
  // In "Backspace after typing", X replaces a and moves to position 2, the first Backspace removes
  // b there, and the second steps to 1 and removes X, leaving "cd".
  const Case cases[] = {
      {"Enter at once", "", 10, kEnter, "", pc::kEnter, 0, 10, false, Painted()},
      {"typing overwrites", "HELLO", 10, "ab\r", "abLLO", pc::kEnter, 0, 12, false,
       Painted(10, 11)},
      {"start is cursor column minus start column", "HELLO", 13, "x\r", "HExLO", pc::kEnter, 0, 13,
       false, Painted(12, 12)},
      {"cursor left of the field starts at 1", "HELLO", 3, "x\r", "xELLO", pc::kEnter, 0, 11, false,
       Painted(10, 10)},
      {"cursor right of the field starts at the end", "", 79, "x", std::string(59, ' ') + "x", 'x',
       0, 70, true, Painted(69, 69)},
      {"trailing blanks dropped, leading kept", "", 10, "  ab  \r", "  ab", pc::kEnter, 0, 16,
       false, Painted(10, 15)},
      {"text longer than the field", kFull + "0123456789", 11, kEnter, kFull, pc::kEnter, 0, 10,
       false, Painted()},
      {"typing into the last position", full59, 70, "z", full59 + "z", 'z', 0, 70, true,
       Painted(69, 69)},
      {"typing into the last position again replaces it", full59 + "z", 70, "Q", full59 + "Q", 'Q',
       0, 70, true, Painted(69, 69)},
      {"insert moves the rest right", "ABCD", 11, std::string(kInsert) + "xy\r", "xyABCD", 13, 0,
       12, false, Painted(10, 69)},
      {"insert pushes the last character out", kFull, 11, std::string(kInsert) + "x\r",
       "x" + kFull.substr(0, 59), pc::kEnter, 0, 11, false, Painted(10, 69)},
      {"insert off again overwrites", "ABCD", 11, std::string(kInsert) + kInsert + "x\r", "xBCD",
       pc::kEnter, 0, 11, false, Painted(10, 10)},
      {"insert at the last position", kFull, 70, std::string(kInsert) + "x",
       kFull.substr(0, 59) + "x", 'x', 0, 70, true, Painted(69, 69)},
      {"Home", "abc", 13, std::string(kHome) + "x\r", "xbc", pc::kEnter, 0, 11, false,
       Painted(10, 10)},
      {"Left", "abc", 13, std::string(kLeft) + "x\r", "axc", pc::kEnter, 0, 12, false,
       Painted(11, 11)},
      {"Right", "abc", 12, std::string(kRight) + "x\r", "abx", pc::kEnter, 0, 13, false,
       Painted(12, 12)},
      {"Left at position 1 ends the call", "abc", 10, kLeft, "abc", Ext(pc::kLeft.plain), 0, 10,
       false, Painted()},
      {"Right at the last position sounds and ends", "abc", 70, kRight, "abc",
       Ext(pc::kRight.plain), 0, 69, true, Painted()},
      {"End after the text", "abc", 10, std::string(kEnd) + "x\r", "abcx", pc::kEnter, 0, 14, false,
       Painted(13, 13)},
      {"End on an empty field", "", 40, std::string(kEnd) + "x\r", "x", pc::kEnter, 0, 11, false,
       Painted(10, 10)},
      {"End on a full field stays on the last position", kFull, 10, std::string(kEnd) + kEnter,
       kFull, pc::kEnter, 0, 69, false, Painted()},
      {"End skips inner blanks only", "a  b   ", 10, std::string(kEnd) + kEnter, "a  b", pc::kEnter,
       0, 14, false, Painted()},
      {"Delete", "abcdef", 12, std::string(kDelete) + kEnter, "acdef", pc::kEnter, 0, 11, false,
       Painted(11, 69)},
      {"Delete at the last position", kFull, 70, std::string(kDelete) + kEnter, full59, 13, 0, 69,
       false, Painted(69, 69)},
      {"first Backspace deletes under the cursor", "abc", 13, std::string(kBackspace) + kEnter,
       "ab", pc::kEnter, 0, 12, false, Painted(12, 69)},
      {"second Backspace steps left first", "abc", 13,
       std::string(kBackspace) + kBackspace + kEnter, "a", pc::kEnter, 0, 11, false,
       Painted(11, 69)},
      {"Backspace after typing", "abcd", 10, std::string("X") + kBackspace + kBackspace + kEnter,
       "cd", pc::kEnter, 0, 10, false, Painted(10, 69)},
      {"Backspace past the start", "abc", 10, std::string(kBackspace) + kBackspace, "bc",
       pc::kBackspace, 0, 9, false, Painted(10, 69)},
      {"Backspace is also ^H", "abc", 12, "\b\r", "ac", pc::kEnter, 0, 11, false, Painted(11, 69)},
      {"Escape keeps the edits", "abc", 10, "X\x1b", "Xbc", pc::kEscape, -1, 11, false,
       Painted(10, 10)},
      {"Tab", "abc", 11, "\t", "abc", pc::kTab, -1, 10, false, Painted()},
      {"Up", "abc", 11, kUp, "abc", Ext(pc::kUp.plain), -1, 10, false, Painted()},
      {"Down", "abc", 11, kDown, "abc", Ext(pc::kDown.plain), -1, 10, false, Painted()},
      {"F1", "abc", 11, "\x1bOP", "abc", Ext(pc::kF1.plain), -1, 10, false, Painted()},
      {"F10", "abc", 11, "\x1b[21~", "abc", Ext(pc::kF10.plain), -1, 10, false, Painted()},
      {"F11", "abc", 11, "\x1b[23~", "abc", Ext(pc::kF11.plain), -1, 10, false, Painted()},
      {"F12", "abc", 11, "\x1b[24~", "abc", Ext(pc::kF12.plain), -1, 10, false, Painted()},
      {"Shift-F1", "abc", 11, "\x1b[1;2P", "abc", Ext(pc::kF1.shift), -1, 10, false, Painted()},
      {"Shift-F10", "abc", 11, "\x1b[21;2~", "abc", Ext(pc::kF10.shift), -1, 10, false, Painted()},
      {"Shift-F11", "abc", 11, "\x1b[23;2~", "abc", Ext(pc::kF11.shift), -1, 10, false, Painted()},
      {"Shift-F12", "abc", 11, "\x1b[24;2~", "abc", Ext(pc::kF12.shift), -1, 10, false, Painted()},
      {"Shift-Tab changes nothing", "abc", 11, std::string(kShiftTab) + "x\r", "xbc", pc::kEnter, 0,
       11, false, Painted(10, 10)},
      {"PgUp ends the call", "abc", 11, "\x1b[5~", "abc", Ext(pc::kPgUp.plain), 0, 10, false,
       Painted()},
      {"PgDn ends the call", "abc", 11, "\x1b[6~", "abc", Ext(pc::kPgDn.plain), 0, 10, false,
       Painted()},
      {"control character ends the call", "abc", 11, "\x01", "abc", 1, 0, 10, false, Painted()},
      {"Ctrl-Z ends the call", "abc", 11, "\x1a", "abc", 26, 0, 10, false, Painted()},
      // Code page 437 arrives as UTF-8: 255 is the no-break space, 127 the house.
      {"character 255 ends the call", "abc", 11, "\xc2\xa0", "abc", 255, 0, 10, false, Painted()},
      {"character 127 is typed", "abc", 11, "\xe2\x8c\x82\r",
       "\x7f"
       "bc",
       pc::kEnter, 0, 11, false, Painted(10, 10)},
      {"accented letter is typed", "abc", 11, "\xc3\xa9\r",
       "\x82"
       "bc",
       pc::kEnter, 0, 11, false, Painted(10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = Edit(c.text, c.column, c.keys);
    EXPECT_EQ(out.field, c.field);
    EXPECT_EQ(out.last_key, c.last_key);
    EXPECT_EQ(out.exit_flag, c.exit_flag);
    EXPECT_EQ(out.column, c.column_after);
    EXPECT_EQ(out.tone, c.tone);
    // The screen must agree with the returned text; a shift made in only one of them shows here.
    EXPECT_EQ(RowText(kRow, kStart, kEndColumn), Padded(c.field));
    EXPECT_EQ(PaintedNow(), c.painted);
    // Nothing outside the field is touched.
    EXPECT_EQ(RowText(kRow, 1, kStart - 1), std::string(kStart - 1, '<'));
    EXPECT_EQ(RowText(kRow, kEndColumn + 1, kScreenColumns),
              std::string(kScreenColumns - kEndColumn, '>'));
  }
}

TEST_F(QinputTest, CursorIsShownForKeysAndHiddenAfterDrawing) {
  Edit("abc", 70, kRight);  // no drawing: ends as it waited for the key
  EXPECT_TRUE(state().cursor_visible);
  // Typing at position 60 hides the cursor to draw, and the call ends before waiting for another
  // key would show it.
  Edit("abc", 70, "x");
  EXPECT_FALSE(state().cursor_visible);
  // The second Backspace steps to position 0 and deletes nothing, yet the cursor is hidden before
  // that is checked.
  Edit("abc", 10, std::string(kBackspace) + kBackspace);
  EXPECT_FALSE(state().cursor_visible);
}

// The shapes derive from a bottom value of 10, or 12 on a monochrome display. Insert on gives
// bottom / 2 to bottom, so 5 to 10; off again gives bottom - 1 to bottom, so 9 to 10.
TEST_F(QinputTest, InsertCursorShapes) {
  struct Case {
    const char* term;
    const char* no_color;
    CursorShape on, off;
  };
  const Case cases[] = {
      {"xterm", nullptr, {5, 10}, {9, 10}},
      {"vt100", nullptr, {6, 12}, {11, 12}},
      {"xterm-mono", nullptr, {6, 12}, {11, 12}},
      {"xterm", "1", {6, 12}, {11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.no_color ? " NO_COLOR" : ""));
    terminal.profile = host::ProfileOf(
        {"TERM=" + std::string(c.term), "NO_COLOR=" + std::string(c.no_color ? c.no_color : "")});
    // A shape that no case expects, so that 13, 13 below can only come from the entry of QINPUT.
    SetCursorShape(true, 2, 4);
    Edit("", 10, "\x01");
    EXPECT_EQ(state().shape, (CursorShape{13, 13}));
    Edit("", 10, std::string(kInsert) + "\x01");
    EXPECT_EQ(state().shape, c.on);
    Edit("", 10, std::string(kInsert) + kInsert + "\x01");
    EXPECT_EQ(state().shape, c.off);
    // Every call starts in overwrite mode, whatever the last one ended in.
    Edit("ab", 10, std::string(kInsert) + "\x01");
    // Overwriting turns "ab" into "xb"; insert mode left on would give "xab".
    Edit("ab", 10, "x\x01");
    EXPECT_EQ(RowText(kRow, kStart, kStart + 2), "xb ");
  }
}

// The caller's loop: each call goes on where the previous one left the
// cursor, with the text it returned.
TEST_F(QinputTest, CalledAgainGoesOnWhereThePreviousCallEnded) {
  MoveCursor(kRow, kStart);
  SetColor(14, 1);
  // Call by call: "ab"; then "ac"; then "Xc", 57 dashes in positions 3 to 59 and Y at 60; then Z
  // over Y; then Right alone. The last call starts at 59, and its three Backspaces remove the
  // dashes at 59, 58 and 57, so 54 remain and Z moves to position 57.
  terminal.Type("ab\tc" + std::string(kLeft) + kLeft + kLeft + "X" + kEnd + std::string(57, '-') +
                "YZ" + kRight + kBackspace + kBackspace + kBackspace + kEnter);
  terminal.EndInput();
  std::vector<int16_t> last_keys;
  std::string text;
  int16_t exit_flag = 0, last_key = 0, start = kStart, end = kEndColumn;
  int tones = 0;
  do {
    unsigned bells = state().bells;
    QINPUT(exit_flag, text, start, end, last_key);
    last_keys.push_back(last_key);
    tones += static_cast<int>(state().bells - bells);
  } while (last_key != pc::kEnter && last_key != pc::kEscape);
  // Tab at 3 goes on at 2 ("b" is overwritten by "c"); Left past the start
  // goes on at 1; typing into the last position goes on there, so "Z"
  // replaces "Y"; Right there goes on one before it.
  EXPECT_EQ(last_keys, (std::vector<int16_t>{pc::kTab, Ext(pc::kLeft.plain), 'Y', 'Z',
                                             Ext(pc::kRight.plain), pc::kEnter}));
  // One tone each for Y, Z and Right, which pass position 60; Left past the start is silent.
  EXPECT_EQ(tones, 3);
  EXPECT_EQ(text, "Xc" + std::string(54, '-') + "Z");
  EXPECT_EQ(RowText(kRow, kStart, kEndColumn), Padded(text));
}

TEST_F(QinputTest, FieldOutsideTheScreenRulesIsRefused) {
  struct Case {
    int16_t start, end;
  };
  // Each pair breaks one rule: start below 2, end before start, end above 79. The loop variable is
  // a copy because QINPUT takes its columns by non-const reference.
  for (Case c : {Case{1, 10}, Case{10, 9}, Case{10, 80}}) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    std::string text;
    int16_t exit_flag = 0, last_key = 0;
    EXPECT_THROW(QINPUT(exit_flag, text, c.start, c.end, last_key), Failure);
  }
}

// Both letters are read normally, and the wait for a third key meets the end of input. The
// exception leaves QINPUT before its last line, so the typed letters do not reach text.
TEST_F(QinputTest, EndOfInputIsAFailure) {
  MoveCursor(kRow, kStart);
  terminal.Type("ab");
  terminal.EndInput();
  std::string text;
  int16_t exit_flag = 0, last_key = 0, start = kStart, end = kEndColumn;
  EXPECT_THROW(QINPUT(exit_flag, text, start, end, last_key), Failure);
}

}  // namespace
}  // namespace vella
