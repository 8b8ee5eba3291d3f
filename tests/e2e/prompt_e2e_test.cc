// The prompts on a real terminal: a reply typed and edited as a person does,
// replies that are asked for again, and Ctrl+C while typing. The setup run is
// the program's only user of the prompts, so it is the one driven here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/keys.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/terminal_oracle.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBbsPrompt[] = "Enter your BBS Name........ ";
constexpr char kSysopPrompt[] = "Enter Sysop Full Name....... ";
constexpr char kCallsPrompt[] = "Enter current total calls to BBS... ";
constexpr char kLuckyPrompt[] = "Enter the lucky call number. ";
constexpr char kPathPrompt[] = "Drive,Path... ";
constexpr char kHelloPrompt[] = "Enter the hello screen you want use. (HELLO#, no ext needed )";

std::string Blanks(size_t n) { return std::string(n, ' '); }

std::string Field(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class PromptE2eTest : public ::testing::Test {
 protected:
  PtySession& Start() {
    session_.emplace(SessionOptions{.args = {"setup"}, .cwd = dir_.path()});
    return *session_;
  }

  ::testing::AssertionResult WaitForCursor(int row, int column) {
    return testing::WaitForCursor(*session_, row, column);
  }

  // Types `keys`, then waits until the reply from `column` of `row` reads
  // `shown` (blanks to the end of the row) and the cursor stands at
  // `cursor_column` of that row.
  void TypeAndSee(const std::string& keys, int row, int column, const std::string& shown,
                  int cursor_column) {
    SCOPED_TRACE("typed up to: " + shown);
    session_->Send(keys);
    std::string expected = shown + Blanks(static_cast<size_t>(80 - column + 1) - shown.size());
    if (!session_->WaitForText(row, column, expected)) {
      ADD_FAILURE() << "row " << row << ": [" << session_->RowText(row) << "]";
    }
    EXPECT_TRUE(WaitForCursor(row, cursor_column));
    EXPECT_TRUE(session_->CursorVisible());
  }

  // Waits for a prompt at row/column and its reply's column, then answers.
  void Answer(int row, int column, const std::string& prompt, const std::string& reply) {
    SCOPED_TRACE(prompt);
    ASSERT_TRUE(session_->WaitForText(row, column, prompt + "? ")) << session_->RowText(row);
    ASSERT_TRUE(WaitForCursor(row, column + static_cast<int>(prompt.size()) + 2));
    session_->Send(reply + "\r");
  }

  ConfigRecord SavedRecord() {
    std::string bytes = dir_.Read(kConfigFileName);
    EXPECT_EQ(bytes.size(), kRecordSize);
    return RecordInFile(bytes);
  }

  TempDir dir_;
  std::optional<PtySession> session_;
};

TEST_F(PromptE2eTest, AReplyTypedAndEditedOnTheScreenAndInTheRecord) {
  PtySession& s = Start();
  ASSERT_TRUE(s.WaitForText(3, 2, std::string(kBbsPrompt) + "? "));
  ASSERT_TRUE(WaitForCursor(3, 32));
  EXPECT_TRUE(s.CursorVisible());

  // The reply starts in column 32. Overwrite at the start; Insert toggles.
  TypeAndSee("Lucky Bord", 3, 32, "Lucky Bord", 42);
  TypeAndSee(std::string(kLeft) + kLeft + kInsert + "a", 3, 32, "Lucky Board", 41);
  TypeAndSee(std::string(kHome) + "the ", 3, 32, "the Lucky Board", 36);
  // Insert off; End; Tab from column 47 fills 47 and 48, up to the stop at
  // column 49, a multiple of 8 columns on from column 1.
  TypeAndSee(std::string(kInsert) + kEnd + "\t#12", 3, 32, "the Lucky Board  #12", 52);
  EXPECT_EQ(s.Cell(3, 49).character, U'#');
  TypeAndSee(kBackspace, 3, 32, "the Lucky Board  #1", 51);
  // Delete takes the blank under the cursor; the rest moves left over it.
  TypeAndSee(std::string(kLeft) + kLeft + kLeft + kDelete, 3, 32, "the Lucky Board #1", 48);
  // Right stops at the end of the reply.
  TypeAndSee(std::string(kEnd) + kRight + kRight, 3, 32, "the Lucky Board #1", 50);
  TypeAndSee(std::string(kHome) + "T", 3, 32, "The Lucky Board #1", 33);
  for (int column = 32; column <= 49; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(s.Cell(3, column).foreground, 14);
    EXPECT_EQ(s.Cell(3, column).background, 0);
  }
  // The cursor stands inside the reply when Enter comes: the reply is kept
  // whole, and the next step's prompt comes at its own place.
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText(5, 2, std::string(kSysopPrompt) + "? "));
  EXPECT_EQ(s.RowText(3), " " + std::string(kBbsPrompt) + "? The Lucky Board #1" + Blanks(31));
  EXPECT_EQ(s.RowText(4), Blanks(80));
  ASSERT_TRUE(WaitForCursor(5, 33));

  // Escape clears the whole line; typing goes on from the reply's start.
  TypeAndSee("Nobody", 5, 33, "Nobody", 39);
  TypeAndSee("\x1b", 5, 33, "", 33);
  TypeAndSee("Ann Sysop", 5, 33, "Ann Sysop", 42);
  s.Send("\r");

  Answer(7, 2, kCallsPrompt, "10");
  Answer(9, 2, kLuckyPrompt, "20");
  Answer(12, 15, kPathPrompt, "c:\\d\\");
  Answer(14, 2, kHelloPrompt, "HELLO");
  ASSERT_TRUE(WaitForCursor(18, 72));
  s.Send("n");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);

  ConfigRecord record = SavedRecord();
  EXPECT_EQ(record.BbsName.Text(), Field("The Lucky Board #1", 40));
  EXPECT_EQ(record.SysopName.Text(), Field("Ann Sysop", 40));
  EXPECT_EQ(record.TotalCalls, 10);
  EXPECT_EQ(record.LuckyCall, 20);
}

TEST_F(PromptE2eTest, RefusedNumbersAreAskedForAgainLowerDown) {
  PtySession& s = Start();
  Answer(3, 2, kBbsPrompt, "Board");
  Answer(5, 2, kSysopPrompt, "Sysop");

  // Not a number: below the reply a blank row (the line end after Enter),
  // "Redo from start", and the prompt again in column 1 of the next row.
  Answer(7, 2, kCallsPrompt, "12abc");
  ASSERT_TRUE(s.WaitForText(9, 1, "Redo from start" + Blanks(65)));
  ASSERT_TRUE(s.WaitForText(10, 1, std::string(kCallsPrompt) + "? "));
  ASSERT_TRUE(WaitForCursor(10, 39));
  EXPECT_EQ(s.RowText(7), " " + std::string(kCallsPrompt) + "? 12abc" + Blanks(36));
  EXPECT_EQ(s.RowText(8), Blanks(80));

  // Too large for 32 bits: "Overflow" on a row of its own first.
  s.Send("99999999999\r");
  ASSERT_TRUE(s.WaitForText(12, 1, "Overflow" + Blanks(72)));
  ASSERT_TRUE(s.WaitForText(13, 1, "Redo from start" + Blanks(65)));
  ASSERT_TRUE(s.WaitForText(14, 1, std::string(kCallsPrompt) + "? "));
  ASSERT_TRUE(WaitForCursor(14, 39));
  EXPECT_EQ(s.RowText(10), std::string(kCallsPrompt) + "? 99999999999" + Blanks(31));
  EXPECT_EQ(s.RowText(11), Blanks(80));

  // Accepted at last: the next step writes at its own place, over what the
  // refused attempts left there, and nothing restores the rest.
  s.Send("-2147483648\r");
  ASSERT_TRUE(s.WaitForText(9, 2, std::string(kLuckyPrompt) + "? "));
  ASSERT_TRUE(WaitForCursor(9, 33));
  EXPECT_EQ(s.Cell(9, 1).character, U'R');
  EXPECT_EQ(s.RowText(14), std::string(kCallsPrompt) + "? -2147483648" + Blanks(31));
  s.Send("2147483647\r");
  Answer(12, 15, kPathPrompt, "c:\\");
  Answer(14, 2, kHelloPrompt, "HELLO");
  ASSERT_TRUE(WaitForCursor(18, 72));
  s.Send("n");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);

  ConfigRecord record = SavedRecord();
  EXPECT_EQ(record.TotalCalls, INT32_MIN);
  EXPECT_EQ(record.LuckyCall, INT32_MAX);
}

TEST_F(PromptE2eTest, RefusedTextsAreAskedForAgainLowerDown) {
  PtySession& s = Start();
  Answer(3, 2, kBbsPrompt, "Board");
  Answer(5, 2, kSysopPrompt, "Sysop");
  Answer(7, 2, kCallsPrompt, "1");
  Answer(9, 2, kLuckyPrompt, "2");

  // A comma outside quotes, then text after the closing quote; the third
  // try, in quotes, keeps its comma.
  Answer(12, 15, kPathPrompt, "c:\\wc30,disp\\");
  ASSERT_TRUE(s.WaitForText(14, 1, "Redo from start" + Blanks(65)));
  EXPECT_EQ(s.RowText(13), Blanks(80));
  Answer(15, 1, kPathPrompt, "\"c:\\wc30\" disp");
  ASSERT_TRUE(s.WaitForText(17, 1, "Redo from start" + Blanks(65)));
  EXPECT_EQ(s.RowText(16), Blanks(80));
  EXPECT_EQ(s.RowText(15), std::string(kPathPrompt) + "? \"c:\\wc30\" disp" + Blanks(50));
  Answer(18, 1, kPathPrompt, "\"c:\\wc30,disp\\\"");

  Answer(14, 2, kHelloPrompt, "HELLO");
  ASSERT_TRUE(WaitForCursor(18, 72));
  s.Send("n");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_EQ(SavedRecord().DisplayDir.Text(), Field("c:\\wc30,disp\\", 40));
}

TEST_F(PromptE2eTest, CtrlCEndsTheRunWithBreakAndSavesNothing) {
  // An earlier setup's record: nothing of this run may reach it.
  ConfigRecord old;
  old.BbsName = "Old Board";
  old.TotalCalls = 41;
  old.LuckyCall = 50;
  const std::string before = RecordFileBytes(old);

  struct Case {
    const char* name;
    bool at_question;  // at the yes/no question, not while typing a reply
  };
  for (const Case& c : {Case{"while typing a reply", false}, Case{"at the question", true}}) {
    SCOPED_TRACE(c.name);
    dir_.Write(kConfigFileName, before);
    PtySession& s = Start();
    Answer(3, 2, kBbsPrompt, "New Board");
    Answer(5, 2, kSysopPrompt, "Sysop");
    Answer(7, 2, kCallsPrompt, "0");
    ASSERT_TRUE(s.WaitForText(9, 2, std::string(kLuckyPrompt) + "? "));
    if (c.at_question) {
      s.Send("5\r");
      Answer(12, 15, kPathPrompt, "c:\\");
      Answer(14, 2, kHelloPrompt, "HELLO");
      ASSERT_TRUE(WaitForCursor(18, 72));
      // Typed ahead after Ctrl+C: not taken as the answer.
      s.Send("\x03y");
    } else {
      // The cursor back at the reply's start: "*Break*" follows the reply
      // all the same, and what was typed after Ctrl+C is not taken.
      TypeAndSee("1234", 9, 33, "1234", 37);
      s.Send(std::string(kHome) + "\x03" + "99\r");
    }
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
    if (c.at_question) {
      EXPECT_EQ(s.oracle().TextFrom(18, 72), "*Break*" + Blanks(2));
      EXPECT_EQ(s.RowText(18).substr(0, 71),
                " bottom of the congratulation screen. Do you wish to do this ( Y/n) ?  ");
    } else {
      EXPECT_EQ(s.RowText(9), " " + std::string(kLuckyPrompt) + "? 1234*Break*" + Blanks(37));
      EXPECT_EQ(s.RowText(10), Blanks(80));
    }
    // No error report, and the rest of the screen as the run left it.
    EXPECT_EQ(s.RowText(3), " " + std::string(kBbsPrompt) + "? New Board" + Blanks(40));
    EXPECT_EQ(s.RowText(7), " " + std::string(kCallsPrompt) + "? 0" + Blanks(40));
    EXPECT_EQ(dir_.Read(kConfigFileName), before);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{kConfigFileName});
  }
}

// Without a terminal the same keys come from a pipe. Ctrl+C there ends the
// run as on a terminal; input that ends while a key is awaited is a failure
// of the console. Neither saves anything.
TEST_F(PromptE2eTest, PipedRepliesCutShortOrBrokenSaveNothing) {
  struct Case {
    const char* name;
    std::string input;
    int row, column;
    std::string shown;
  };
  const Case cases[] = {
      {"Ctrl+C in a reply", "Board\rSys\x03op\r", 5, 36, "*Break*"},
      {"input ends in a reply", "Board\rSys", 3, 5, "Unexpected Error.... contact author"},
      {"input ends at the question", "B\rS\r1\r2\rc:\\\rH\r", 3, 5,
       "Unexpected Error.... contact author"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun run = RunWithoutTerminal({.args = {"SETUP"}, .cwd = dir_.path(), .input = c.input});
    EXPECT_EQ(run.exit_status, 0);
    TerminalOracle screen(25, 80);
    screen.Feed(run.output);
    EXPECT_EQ(screen.TextFrom(c.row, c.column).substr(0, c.shown.size()), c.shown);
    EXPECT_FALSE(dir_.Exists(kConfigFileName));
  }
}

}  // namespace
}  // namespace vella::testing
