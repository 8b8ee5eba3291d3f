/*
 * Runs whole prompts against scripted keys and checks both the value returned and the text left on
 * the screen. The keys are queued before the call, because a prompt does not return until it has
 * read Enter; Ctrl+C and the end of input leave it by an exception instead. The cursor's starting
 * place matters: with the prompt's length and "? " it fixes the reply's first column, and so where
 * the reply wraps and scrolls.
 */
#include "console/prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "console/output.h"
#include "console/run_end.h"
#include "host/failure.h"
#include "support/console_fixture.h"

namespace vella {
namespace {

using PromptTest = ConsoleTest;

// The byte sequences a terminal sends for these keys; the prompt itself sees them as two-byte
// extended keys.
const std::string kLeft = std::string("\x1b[D");
const std::string kRight = std::string("\x1b[C");
const std::string kHome = std::string("\x1b[H");
const std::string kEnd = std::string("\x1b[F");
const std::string kInsert = std::string("\x1b[2~");
const std::string kDelete = std::string("\x1b[3~");

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST_F(PromptTest, QuestionMarkAfterThePromptAndTheReplyEchoed) {
  MoveCursor(9, 2);
  terminal.Type("42\r");
  int32_t value = -1;
  PromptNumber("Enter the lucky call number. ", value);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(RowText(9, 1, 36), " Enter the lucky call number. ? 42  ");
  EXPECT_EQ(state().row, 10);
  EXPECT_EQ(state().column, 1);
  EXPECT_FALSE(state().cursor_visible);
  // The cursor is hidden again by now, so only the bytes already sent can tell that it was on.
  EXPECT_NE(terminal.output.find("\x1b[?25h"), std::string::npos);  // shown while typing
}

TEST_F(PromptTest, TheQuestionMarkFollowsAPromptWithoutBlank) {
  MoveCursor(14, 2);
  terminal.Type("HELLO1\r");
  FixedText<8> hello;
  PromptText("Enter the hello screen you want use. (HELLO#, no ext needed )", hello);
  EXPECT_EQ(RowText(14, 62, 72), ")? HELLO1  ");
  EXPECT_EQ(hello.Text(), "HELLO1  ");
}

TEST_F(PromptTest, RefusedNumberAsksAgainFurtherDown) {
  MoveCursor(7, 2);
  terminal.Type("12abc\r5\r");
  int32_t value = -1;
  PromptNumber("Enter current total calls to BBS... ", value);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(RowText(7), " Enter current total calls to BBS... ? 12abc" + Blanks(36));
  // Enter moves to row 8 and the refusal adds one more line end, which leaves this row blank. The
  // second prompt starts in column 1, not in column 2 as the first did.
  EXPECT_EQ(RowText(8), Blanks(80));
  EXPECT_EQ(RowText(9), "Redo from start" + Blanks(65));
  EXPECT_EQ(RowText(10), "Enter current total calls to BBS... ? 5" + Blanks(41));
  EXPECT_EQ(state().row, 11);
  EXPECT_EQ(state().column, 1);
}

TEST_F(PromptTest, OverflowComesBeforeRedoFromStart) {
  MoveCursor(9, 2);
  // The first number is one more than an int32_t holds; with a minus sign the same digits are
  // exactly INT32_MIN and are accepted.
  terminal.Type("2147483648\r-2147483648\r");
  int32_t value = 0;
  PromptNumber("Enter the lucky call number. ", value);
  EXPECT_EQ(value, INT32_MIN);
  EXPECT_EQ(RowText(10), Blanks(80));
  EXPECT_EQ(RowText(11, 1, 9), "Overflow ");
  EXPECT_EQ(RowText(12, 1, 16), "Redo from start ");
  EXPECT_EQ(RowText(13, 1, 33), "Enter the lucky call number. ? -2");
}

TEST_F(PromptTest, NumbersAreRoundedAndAnEmptyReplyIsZero) {
  struct Case {
    const char* typed;
    int32_t value;
  };
  // A half goes to the even neighbour: 99.5 gives 100, but 98.5 gives 98. "&H" introduces a
  // hexadecimal number.
  const Case cases[] = {{"99.5\r", 100}, {"98.5\r", 98}, {"\r", 0}, {"   \r", 0}, {"&HFF\r", 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MoveCursor(3, 1);
    terminal.Type(c.typed);
    int32_t value = -1;
    PromptNumber("N", value);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(PromptTest, ACommaIsRefusedUnlessQuoted) {
  MoveCursor(5, 2);
  terminal.Type("Smith, John\r\"Smith, John\"\r");
  FixedText<40> name;
  PromptText("Enter Sysop Full Name....... ", name);
  EXPECT_EQ(name.Text(), "Smith, John" + Blanks(29));
  EXPECT_EQ(RowText(7, 1, 16), "Redo from start ");
  EXPECT_EQ(RowText(8, 1, 44), "Enter Sysop Full Name....... ? \"Smith, John\"");
}

TEST_F(PromptTest, BlanksAroundAWordAreTrimmed) {
  terminal.Type("   Vella BBS   \r");
  FixedText<40> name;
  PromptText("Enter your BBS Name........ ", name);
  EXPECT_EQ(name.Text(), "Vella BBS" + Blanks(31));
}

TEST_F(PromptTest, AtMost255CharactersWithABeepForEachKeyBeyond) {
  MoveCursor(3, 2);
  // 300 typed, then Insert mode at the limit: one more beep; overwriting
  // still works at the limit.
  terminal.Type(std::string(300, 'x') + kHome + "A" + kInsert + "B" + "\r");
  std::string reply = PromptForText("Name");
  EXPECT_EQ(reply, "A" + std::string(254, 'x'));
  // 255 of the 300 keys fit, so 45 beep, and the B refused in Insert mode makes 46. The A replaced
  // an x, which needs no room.
  EXPECT_EQ(state().bells, 46u);
  // "Name? " from column 2: the reply runs from column 8 of row 3 to column
  // 22 of row 6.
  EXPECT_EQ(RowText(3), " Name? A" + std::string(72, 'x'));
  EXPECT_EQ(RowText(4), std::string(80, 'x'));
  EXPECT_EQ(RowText(5), std::string(80, 'x'));
  EXPECT_EQ(RowText(6), std::string(22, 'x') + Blanks(58));
  EXPECT_EQ(state().row, 7);
  EXPECT_EQ(state().column, 1);
}

TEST_F(PromptTest, EditingAcrossAWrappedReply) {
  // "P? " leaves the reply starting in column 4: position 77 is the first
  // character of the second row.
  std::string typed = Repeat("0123456789", 10);
  // Editing starts in overwrite mode, so the first Insert key below turns inserting on and the
  // second turns it off again.
  std::string keys = typed + kHome + Repeat(kRight, 78) + kDelete;  // deletes position 78
  std::string expected = typed;
  expected.erase(78, 1);
  keys += kInsert + "XY";  // inserted at 78
  expected.insert(78, "XY");
  // The cursor stands at 80 after "XY"; three steps left bring it to 77, back over the start of
  // the second row.
  keys += kLeft + kLeft + kLeft + kInsert + "#";  // overwrites position 77
  expected[77] = '#';
  keys += kEnd + "\b\b";
  expected.erase(expected.size() - 2);
  keys += kHome + "\b" + kDelete;  // Backspace at the start does nothing
  expected.erase(0, 1);
  terminal.Type(keys + "\r");
  MoveCursor(10, 1);
  EXPECT_EQ(PromptForText("P"), expected);
  // Deleting the first character moved every later one a cell back, so the '#' went from column 1
  // of row 11 to column 80 of row 10.
  EXPECT_EQ(RowText(10), "P? " + expected.substr(0, 77));
  EXPECT_EQ(RowText(11), expected.substr(77) + Blanks(80 - static_cast<int>(expected.size() - 77)));
  EXPECT_EQ(state().row, 12);
}

TEST_F(PromptTest, EscapeClearsTheLineAndTabGoesToTheNextStop) {
  MoveCursor(3, 2);
  terminal.Type("abcdef\x1b");
  terminal.Type("ab\tc", host::milliseconds(100));  // after the Escape's timeout
  // Tab inserts blanks even in overwrite mode, so this one pushes the whole reply one column to
  // the right.
  terminal.Type(kHome + "\t\r");
  std::string reply = PromptForText("Enter your BBS Name........ ");
  // The reply starts in column 32: Tab in column 34 fills columns 34 to
  // 40; Tab in column 32 fills only column 32, the stops being at 33, 41.
  EXPECT_EQ(reply, "ab" + Blanks(7) + "c");  // leading blanks are not kept
  EXPECT_EQ(RowText(3, 32, 60), " ab" + Blanks(7) + "c" + Blanks(18));
}

TEST_F(PromptTest, ScrollsAtTheBottomOfTheTextArea) {
  MoveCursor(24, 1);
  std::string typed = Repeat("0123456789", 10);
  terminal.Type(typed + "\r");
  EXPECT_EQ(PromptForText("N"), typed);
  // The reply scrolls the screen once when it passes column 80 of row 24, and Enter scrolls it
  // again, so the prompt ends up two rows higher.
  EXPECT_EQ(RowText(22), "N? " + typed.substr(0, 77));
  EXPECT_EQ(RowText(23), typed.substr(77) + Blanks(57));
  EXPECT_EQ(RowText(24), Blanks(80));
  EXPECT_EQ(state().row, 24);
  EXPECT_EQ(state().column, 1);
}

TEST_F(PromptTest, APromptThatFillsTheRowStartsTheReplyBelow) {
  MoveCursor(5, 1);
  terminal.Type("ok\r");
  // 78 dots and "? " fill all 80 columns; the reply takes the waiting wrap first and so begins in
  // column 1 of row 6.
  EXPECT_EQ(PromptForText(std::string(78, '.')), "ok");
  EXPECT_EQ(RowText(5, 77, 80), "..? ");
  EXPECT_EQ(RowText(6, 1, 3), "ok ");
  EXPECT_EQ(state().row, 7);
}

TEST_F(PromptTest, CtrlCWritesBreakAndEndsTheRun) {
  MoveCursor(3, 2);
  terminal.Type(std::string("Vella") + kHome + "\x03" + "more");
  FixedText<40> name;
  EXPECT_THROW(PromptText("Enter your BBS Name........ ", name), RunEnd);
  // Home had put the cursor on the V; it is moved behind the reply first, so "*Break*" does not
  // overwrite the typed text.
  EXPECT_EQ(RowText(3, 2, 48), "Enter your BBS Name........ ? Vella*Break*" + Blanks(5));
  EXPECT_EQ(state().row, 4);
  EXPECT_EQ(state().column, 1);
  // The keys typed after Ctrl+C are not kept for a later read.
  EXPECT_TRUE(console.keyboard().Empty());
}

TEST_F(PromptTest, TheEndOfInputWhileTypingFails) {
  terminal.Type("abc");
  terminal.EndInput();
  // Without Enter the "abc" is not taken as a reply.
  EXPECT_THROW(PromptForText("Name"), Failure);
}

}  // namespace
}  // namespace vella
