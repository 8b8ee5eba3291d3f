// The setup run as a sysop does it: the real program on a real terminal,
// then the record it saved, read back from the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "record/config_record.h"
#include "support/keys.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The text `width` characters wide, as a record's text field holds it.
std::string Field(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

ConfigRecord ReadRecord(const std::string& bytes) {
  EXPECT_GE(bytes.size(), kRecordSize);
  return RecordInFile(bytes);
}

class SetupMenuTest : public ::testing::Test {
 protected:
  PtySession& Start(std::string word = "setup") {
    session_.emplace(SessionOptions{.args = {std::move(word)}, .cwd = dir_.path()});
    return *session_;
  }

  ::testing::AssertionResult WaitForCursor(int row, int column) {
    return testing::WaitForCursor(*session_, row, column);
  }

  // Waits for the prompt and checks that the reply starts in `reply_column`.
  void Reply(int row, int column, const std::string& prompt, int reply_column,
             const std::string& reply) {
    SCOPED_TRACE(prompt);
    ASSERT_TRUE(session_->WaitForText(row, column, prompt + "? ")) << session_->RowText(row);
    ASSERT_TRUE(WaitForCursor(row, reply_column));
    EXPECT_TRUE(session_->CursorVisible());
    session_->Send(reply + "\r");
  }

  // The six settings, each answered at once.
  void AnswerSettings() {
    Reply(3, 2, "Enter your BBS Name........ ", 32, "Board");
    Reply(5, 2, "Enter Sysop Full Name....... ", 33, "Sysop");
    Reply(7, 2, "Enter current total calls to BBS... ", 40, "7");
    Reply(9, 2, "Enter the lucky call number. ", 33, "9");
    Reply(12, 15, "Drive,Path... ", 31, "d:\\");
    Reply(14, 2, "Enter the hello screen you want use. (HELLO#, no ext needed )", 65, "HI");
    ASSERT_TRUE(WaitForCursor(18, 72));
  }

  TempDir dir_;
  std::optional<PtySession> session_;
};

TEST_F(SetupMenuTest, WholeSetupWithEverySetting) {
  PtySession& s = Start("/SeTuP");
  ASSERT_TRUE(s.WaitForText(1, 15, "Configuration Menu for VELLAMORINTH Version 1.0"));
  EXPECT_EQ(s.Cell(1, 15).foreground, 11);
  EXPECT_EQ(s.Cell(1, 15).background, 0);

  Reply(3, 2, "Enter your BBS Name........ ", 32, "The Lucky Board");
  EXPECT_EQ(s.Cell(3, 2).foreground, 14);
  // A comma outside quotes is refused; the prompt comes again further down.
  Reply(5, 2, "Enter Sysop Full Name....... ", 33, "Smith, John");
  ASSERT_TRUE(s.WaitForText(7, 1, "Redo from start"));
  Reply(8, 1, "Enter Sysop Full Name....... ", 32, "\"Smith, John\"");
  Reply(7, 2, "Enter current total calls to BBS... ", 40, "1234");
  Reply(9, 2, "Enter the lucky call number. ", 33, "1300");
  ASSERT_TRUE(s.WaitForText(
      11, 2, "Enter the full path to your display directory....[eg.] c:\\wc30\\disp\\ "));
  Reply(12, 15, "Drive,Path... ", 31, "c:\\wc30\\disp\\");
  // Two more refusals push "Redo from start" down to row 19.
  const std::string hello = "Enter the hello screen you want use. (HELLO#, no ext needed )";
  Reply(14, 2, hello, 65, "HELLO,1");
  ASSERT_TRUE(s.WaitForText(16, 1, "Redo from start"));
  Reply(17, 1, hello, 64, "HELLO,2");
  ASSERT_TRUE(s.WaitForText(19, 1, "Redo from start"));
  Reply(20, 1, hello, 64, "HELLO1");
  ASSERT_TRUE(
      s.WaitForText(16, 2, "You can add 6 lines of text with 60 charatures per line to the"));
  ASSERT_TRUE(
      s.WaitForText(18, 2, "bottom of the congratulation screen. Do you wish to do this ( Y/n) ?"));
  ASSERT_TRUE(WaitForCursor(18, 72));
  EXPECT_FALSE(s.CursorVisible());

  // The wipe runs down the screen one row at a time.
  s.Send("y");
  std::optional<Clock::time_point> top_wiped, question_wiped;
  for (Clock::time_point deadline = Clock::now() + kPatience;
       !question_wiped && Clock::now() < deadline;) {
    s.Pump(std::chrono::milliseconds(2));
    if (!top_wiped && s.RowText(3) == Blanks(80)) top_wiped = Clock::now();
    if (s.RowText(18).substr(0, 79) == Blanks(79)) question_wiped = Clock::now();
  }
  ASSERT_TRUE(top_wiped && question_wiped);
  EXPECT_GE(*question_wiped - *top_wiped, std::chrono::milliseconds(150));

  ASSERT_TRUE(s.WaitForText(4, 10, "0        1         2         3         4         5         6"));
  ASSERT_TRUE(s.WaitForText(5, 10,
                            "|...\u25a0....|....\u25a0....|....\u25a0....|....\u25a0....|...."
                            "\u25a0....|....\u25a0....|"));
  for (int column : {14, 24, 34, 44, 54, 64}) EXPECT_EQ(s.Cell(5, column).character, U'\u25a0');
  for (int d = 1; d <= 6; ++d) {
    EXPECT_EQ(s.Cell(4, 10 * d + 9).character, static_cast<char32_t>('0' + d));
    EXPECT_EQ(s.Cell(5, 10 * d + 9).character, U'|');
  }
  ASSERT_TRUE(s.WaitForText(16, 10, "Left/Right Arrow , Insert , Backspace , Del Keys Active"));
  EXPECT_EQ(s.RowText(19).substr(0, 79), Blanks(79));
  EXPECT_EQ(s.RowText(20).substr(0, 61), hello);  // below the wipe
  EXPECT_EQ(s.Cell(16, 10).foreground, 11);
  EXPECT_EQ(s.RowText(1).substr(14, 47), "Configuration Menu for VELLAMORINTH Version 1.0");
  ASSERT_TRUE(WaitForCursor(6, 10));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.oracle().CursorShape(), CursorShapeKind::kUnderline);

  // Line 1: typed in lower case, "!!" mended with two Backspaces (the first
  // one takes the blank under the cursor), the "o" inserted after "w".
  s.Send("hello wrld!!");
  s.Send(std::string(kBackspace) + kBackspace);
  s.Send(std::string(kLeft) + kLeft + kLeft + kLeft);
  ASSERT_TRUE(WaitForCursor(6, 17));
  s.Send(kInsert);
  s.Send("o");
  ASSERT_TRUE(s.WaitForText(6, 10, "hello world! "));
  EXPECT_EQ(s.oracle().CursorShape(), CursorShapeKind::kBlock);
  s.Send("\r");
  // Line 2 ends with Escape, which keeps what was typed.
  ASSERT_TRUE(WaitForCursor(7, 10));
  s.Send("second line\x1b");
  // Line 3: all 60 columns typed, then a 61st key, which takes the last one.
  ASSERT_TRUE(WaitForCursor(8, 10));
  const std::string full = "`az{@AZ[ the quick brown fox jumps over the lazy dog 1234567";
  ASSERT_EQ(full.size(), 60u);
  s.Send(full + "z");
  ASSERT_TRUE(s.WaitForText(8, 10, "`az{@AZ[ the quick brown fox jumps over the lazy dog 123456z "))
      << s.RowText(8);
  ASSERT_TRUE(WaitForCursor(8, 69));
  s.Send("\r");
  // Lines 4 to 6 end at once.
  ASSERT_TRUE(WaitForCursor(9, 10));
  s.Send("\r\r\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(s.RowText(row), Blanks(80)) << row;

  std::string bytes = dir_.Read(kConfigFileName);
  EXPECT_EQ(bytes.size(), kRecordSize);
  ConfigRecord record = ReadRecord(bytes);
  EXPECT_EQ(record.BbsName.Text(), Field("The Lucky Board", 40));
  EXPECT_EQ(record.SysopName.Text(), Field("Smith, John", 40));
  EXPECT_EQ(record.DisplayDir.Text(), Field("c:\\wc30\\disp\\", 40));
  EXPECT_EQ(record.HelloName.Text(), "HELLO1  ");
  EXPECT_EQ(record.TotalCalls, 1234);
  EXPECT_EQ(record.LuckyCall, 1300);
  EXPECT_EQ(record.BottomLines[0].Text(), Field("HELLO WORLD!", 60));
  EXPECT_EQ(record.BottomLines[1].Text(), Field("SECOND LINE", 60));
  EXPECT_EQ(record.BottomLines[2].Text(),
            "`AZ{@AZ[ THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 123456Z");
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(record.BottomLines[i].Text(), Blanks(60)) << i;
}

TEST_F(SetupMenuTest, DeclinedEditingSavesZeroBottomLines) {
  ConfigRecord old;
  old.BbsName = "Old Board";
  old.TotalCalls = 55;
  for (auto& line : old.BottomLines) line = "OLD LINE";
  const std::string tail = "beyond the record";
  dir_.Write(kConfigFileName, RecordFileBytes(old) + tail);

  Start();
  AnswerSettings();
  session_->Send("n");
  ASSERT_TRUE(session_->WaitForExit());
  EXPECT_EQ(session_->ExitStatus(), 0);

  std::string bytes = dir_.Read(kConfigFileName);
  EXPECT_EQ(bytes.substr(kRecordSize), tail);
  ConfigRecord record = ReadRecord(bytes);
  EXPECT_EQ(record.BbsName.Text(), Field("Board", 40));
  EXPECT_EQ(record.SysopName.Text(), Field("Sysop", 40));
  EXPECT_EQ(record.DisplayDir.Text(), Field("d:\\", 40));
  EXPECT_EQ(record.HelloName.Text(), Field("HI", 8));
  EXPECT_EQ(record.TotalCalls, 7);
  EXPECT_EQ(record.LuckyCall, 9);
  EXPECT_EQ(bytes.substr(kBottomLinesOffset, kBottomLineCount * kBottomLineSize),
            std::string(kBottomLineCount * kBottomLineSize, '\0'));
}

TEST_F(SetupMenuTest, OnlyYOrYLeadsToTheEditing) {
  // Y edits (one line ended with Enter at once, the rest with Escape);
  // Enter, N, Escape and an arrow key save at once.
  struct Case {
    const char* name;
    std::string answer;
    bool edits;
  };
  const Case cases[] = {
      {"Y", "Y", true},          {"Enter", "\r", false},          {"N", "N", false},
      {"Escape", "\x1b", false}, {"Down arrow", "\x1b[B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    AnswerSettings();
    session_->Send(c.answer);
    if (c.edits) {
      ASSERT_TRUE(WaitForCursor(6, 10));
      for (int row = 7; row <= 11; ++row) {
        session_->Send(row == 7 ? "\r" : "\x1b");
        ASSERT_TRUE(WaitForCursor(row, 10));
      }
      session_->Send("\x1b");
    }
    ASSERT_TRUE(session_->WaitForExit());
    EXPECT_EQ(session_->ExitStatus(), 0);
    std::string bytes = dir_.Read(kConfigFileName);
    EXPECT_EQ(bytes.substr(kBottomLinesOffset),
              std::string(kBottomLineCount * kBottomLineSize, c.edits ? ' ' : '\0'));
  }
}

TEST_F(SetupMenuTest, FailedSaveShowsTheErrorReport) {
  ConfigRecord old;
  old.BbsName = "Old Board";
  const std::string before = RecordFileBytes(old);
  dir_.Write(kConfigFileName, before);
  dir_.MakeImmutable(kConfigFileName);

  Start("-setup");
  AnswerSettings();
  session_->Send("n");
  ASSERT_TRUE(session_->WaitForExit());
  EXPECT_EQ(session_->ExitStatus(), 0);
  EXPECT_TRUE(session_->WaitForText(3, 5, "Unexpected Error.... contact author"));
  EXPECT_EQ(session_->Cell(3, 5).foreground, 12);
  EXPECT_EQ(dir_.Read(kConfigFileName), before);
}

TEST_F(SetupMenuTest, InterruptedReplySavesNothing) {
  Start();
  Reply(3, 2, "Enter your BBS Name........ ", 32, "Board");
  ASSERT_TRUE(session_->WaitForText(5, 2, "Enter Sysop Full Name....... ? "));
  session_->Send("Sys\x03");
  ASSERT_TRUE(session_->WaitForExit());
  EXPECT_EQ(session_->ExitStatus(), 0);
  EXPECT_FALSE(dir_.Exists(kConfigFileName));
}

// On the terminal Enter is CR: Ctrl+J is the key 10, which ends the line
// editor's call but not the line; the next call goes on one position left.
TEST_F(SetupMenuTest, CtrlJInTheLineEditorIsAKeyNotEnter) {
  Start();
  AnswerSettings();
  session_->Send("y");
  ASSERT_TRUE(WaitForCursor(6, 10));
  session_->Send("ab\ncd\r\r\r\r\r\r");
  ASSERT_TRUE(session_->WaitForExit());
  ConfigRecord record = ReadRecord(dir_.Read(kConfigFileName));
  EXPECT_EQ(record.BottomLines[0].Text(), Field("ACD", 60));
  EXPECT_EQ(record.BottomLines[1].Text(), Blanks(60));
}

TEST_F(SetupMenuTest, PipedSetupWorksWithoutATerminal) {
  PlainRun run =
      RunWithoutTerminal({.args = {"SETUP"},
                          .cwd = dir_.path(),
                          .input = "Pipe Board\rPipe Sysop\r-3\r2147483647\rc:\\x\rHELLO2\r"
                                   // Tab and Up end QINPUT's call but not the line, which goes
                                   // on one position left of where the cursor stood.
                                   "ycaf\xc3\xa9 line\t!\x1b[A?\r\r\r\r\r\r"});
  EXPECT_EQ(run.exit_status, 0);
  ConfigRecord record = ReadRecord(dir_.Read(kConfigFileName));
  EXPECT_EQ(record.BbsName.Text(), Field("Pipe Board", 40));
  EXPECT_EQ(record.SysopName.Text(), Field("Pipe Sysop", 40));
  EXPECT_EQ(record.DisplayDir.Text(), Field("c:\\x", 40));
  EXPECT_EQ(record.HelloName.Text(), "HELLO2  ");
  EXPECT_EQ(record.TotalCalls, -3);
  EXPECT_EQ(record.LuckyCall, 2147483647);
  // Only a to z are upper-cased: the code page's letters stay as typed.
  EXPECT_EQ(record.BottomLines[0].Text(), Field("CAF\x82 LIN?", 60));
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(record.BottomLines[i].Text(), Blanks(60)) << i;
}

}  // namespace
}  // namespace vella::testing
