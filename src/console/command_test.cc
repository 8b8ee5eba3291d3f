#include "console/command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "console/output.h"
#include "host/failure.h"
#include "support/console_fixture.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::ScopedBoardSettings;
using testing::ScopedEnv;
using testing::TempDir;

class CommandTest : public ConsoleTest {
 protected:
  // An interpreter that records its arguments and one inherited variable.
  std::string WriteRecorder(std::string_view relative) {
    disk.Write(relative,
               "#!/bin/sh\n"
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$RECORD\"\n"
               "printf '%s' \"$INHERITED\" >> \"$RECORD\"\n");
    chmod((disk / relative).c_str(), 0755);
    return disk / relative;
  }

  // What the interpreter showed: the rows below the first written one.
  std::string Shown(int row) { return RowText(row, 1, 30); }

  TempDir disk;
  ScopedBoardSettings drive{{"VELLAMORINTH_DRIVE_C=" + disk.path()}};
  ScopedEnv no_comspec{"COMSPEC", nullptr};
  ScopedEnv record{"RECORD", (disk / "record").c_str()};
  ScopedEnv inherited{"INHERITED", "from the run"};
};

TEST_F(CommandTest, TheBuiltInDeletesExactlyTheOneFileNamed) {
  const char* kFiles[] = {"disp/hello1.bbs",     "disp/hello2.bbs",         "disp/*.BBS",
                          "my disp/hello1.bbs",  "d;touch PWNED/HELLO.BBS", "$(touch P)/X.BBS",
                          "a`touch Q`&|>x/H.BBS"};
  for (const char* file : kFiles) disk.Write(file, "x");
  disk.Write("target.bbs", "x");
  std::filesystem::create_symlink(disk / "target.bbs", disk / "disp/link.bbs");
  ASSERT_EQ(mkfifo((disk / "disp/fifo.bbs").c_str(), 0600), 0);
  // A directory link out of the drive, and one that stays inside it.
  TempDir outside;
  outside.Write("x.bbs", "x");
  std::filesystem::create_symlink(outside.path(), disk / "out");
  disk.Write("in/x.bbs", "x");
  std::filesystem::create_symlink("../in", disk / "disp/in");
  struct Case {
    std::string line;
    std::string gone;  // the one file that goes; empty: none
    const char* message;
  };
  const Case cases[] = {
      {"del C:\\DISP\\HELLO1.BBS", "disp/hello1.bbs", ""},
      {"DEL c:/disp/Hello2.bbs", "disp/hello2.bbs", ""},
      {"del C:\\DISP\\*.BBS", "disp/*.BBS", ""},  // the file of that name, nothing else
      {"del C:\\DISP\\*.BBS", "", "File not found"},
      {"del C:\\DISP\\HELLO?.BBS", "", "File not found"},
      {"del C:\\MY DISP\\HELLO1.BBS", "my disp/hello1.bbs", ""},
      {"del C:\\D;TOUCH PWNED\\HELLO.BBS", "d;touch PWNED/HELLO.BBS", ""},
      {"del C:\\$(touch P)\\X.BBS", "$(touch P)/X.BBS", ""},
      {"del C:\\a`touch Q`&|>x\\H.BBS", "a`touch Q`&|>x/H.BBS", ""},
      {"del C:\\DISP\\GONE.BBS", "", "File not found"},
      {"del C:\\NODIR\\GONE.BBS", "", "File not found"},
      // Only a regular file: never a link, nor what it names, nor a FIFO.
      {"del C:\\DISP\\LINK.BBS", "", "Access denied"},
      {"del C:\\DISP\\FIFO.BBS", "", "Access denied"},
      {"del C:\\OUT\\X.BBS", "", "Access denied"},  // out of the drive
      {"del C:\\DISP\\IN\\X.BBS", "in/x.bbs", ""},
      {"del Q:\\DISP\\HELLO2.BBS", "", "Invalid drive specification"},
      {"del C:\\DISP", "", "Access denied"},  // never a directory
      {"del C:\\DISP\\", "", "Access denied"},
      {"dir C:\\DISP", "", "Bad command or file name"},
      {"del", "", "Bad command or file name"},
      {"del ", "", "Bad command or file name"},
      {"deltree C:\\DISP", "", "Bad command or file name"},
      {" del C:\\DISP\\HELLO1.BBS", "", "Bad command or file name"},
  };
  int row = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool there = c.gone.empty() || disk.Exists(c.gone);
    ASSERT_TRUE(there);
    MoveCursor(row, 1);
    WriteText(std::string(30, ' '), kNoLineEnd);  // what an earlier case showed here
    MoveCursor(row, 1);
    RunCommand(c.line);
    if (!c.gone.empty()) {
      EXPECT_FALSE(disk.Exists(c.gone));
    }
    std::string message = c.message;
    EXPECT_EQ(Shown(row), message + std::string(30 - message.size(), ' '));
    if (!message.empty()) {
      EXPECT_EQ(state().row, row + 1);  // the message ends with a line end
      EXPECT_EQ(state().column, 1);
    }
    row = state().row < 20 ? state().row + 1 : 1;
  }
  EXPECT_TRUE(disk.Exists("disp"));
  EXPECT_TRUE(disk.Exists("target.bbs"));
  EXPECT_TRUE(std::filesystem::is_symlink(disk / "disp/link.bbs"));
  EXPECT_TRUE(disk.Exists("disp/fifo.bbs"));
  EXPECT_TRUE(outside.Exists("x.bbs"));
  EXPECT_FALSE(disk.Exists("PWNED"));
  EXPECT_FALSE(disk.Exists("P"));
  EXPECT_FALSE(disk.Exists("Q"));
}

TEST_F(CommandTest, ALineOverA124CharactersFailsAndRunsNothing) {
  std::string name(124 - 7, 'N');  // "del C:\" and the name: 124 characters
  disk.Write(name, "x");
  disk.Write(name + "X", "x");
  try {
    RunCommand("del C:\\" + name + "X");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kOther);
  }
  EXPECT_TRUE(disk.Exists(name + "X"));
  RunCommand("del C:\\" + name);
  EXPECT_FALSE(disk.Exists(name));
  EXPECT_EQ(RowText(1, 1, 10), std::string(10, ' '));
}

// The interpreter reads the line up to a NUL byte; ".." never leads out of
// the drive.
TEST_F(CommandTest, ANulEndsTheLineAndNoNameLeavesItsDrive) {
  disk.Write("disp/hello1.bbs", "x");
  disk.Write("disp/hel", "x");
  RunCommand(std::string("del C:\\DISP\\HEL\0LO1.BBS", 24));
  EXPECT_FALSE(disk.Exists("disp/hel"));
  EXPECT_TRUE(disk.Exists("disp/hello1.bbs"));
  EXPECT_THROW(RunCommand("del C:\\..\\DISP\\HELLO1.BBS"), Failure);
  RunCommand(std::string("del C:\\DISP\\HELLO1.BBS\0", 23));
  EXPECT_FALSE(disk.Exists("disp/hello1.bbs"));
  EXPECT_EQ(RowText(1, 1, 14), std::string(14, ' '));
}

TEST_F(CommandTest, ComspecStartsThatProgramWithTheLineAsOneArgument) {
  WriteRecorder("bin/recorder");
  ScopedEnv comspec{"COMSPEC", "C:\\BIN\\RECORDER"};  // a DOS name, mapped like any
  disk.Write("x.bbs", "x");
  terminal.EnterRawMode();
  WriteText("before", kNoLineEnd);
  const std::string line = "del C:\\X & rm -rf ~; $(touch P) `touch Q` | > \"'*";
  RunCommand(line);
  EXPECT_EQ(disk.Read("record"), "[/C][" + line + "]from the run");
  RunCommand(line + std::string("\0 rest", 6));  // as far as the NUL
  EXPECT_EQ(disk.Read("record"), "[/C][" + line + "]from the run");
  EXPECT_TRUE(disk.Exists("x.bbs"));  // the built-in did not run
  EXPECT_FALSE(disk.Exists("P"));
  EXPECT_TRUE(terminal.raw);                                     // back in raw mode
  EXPECT_NE(terminal.output.find("before"), std::string::npos);  // shown before it ran
}

TEST_F(CommandTest, OnlyAnEntryBeginningExactlyWithComspecCounts) {
  std::string recorder = WriteRecorder("recorder");
  ScopedEnv lower{"comspec", recorder.c_str()};
  ScopedEnv longer{"XCOMSPEC", recorder.c_str()};
  disk.Write("x.bbs", "x");
  RunCommand("del C:\\X.BBS");
  EXPECT_FALSE(disk.Exists("x.bbs"));  // the built-in ran
  EXPECT_FALSE(disk.Exists("record"));
}

TEST_F(CommandTest, AnInterpreterThatCannotStartFails) {
  disk.Write("not-executable", "#!/bin/sh\n");
  const std::string cases[] = {disk / "missing", disk / "not-executable", disk.path(), "",
                               "Z:\\COMMAND.COM"};
  for (const std::string& interpreter : cases) {
    SCOPED_TRACE(interpreter);
    ScopedEnv comspec{"COMSPEC", interpreter.c_str()};
    terminal.EnterRawMode();
    EXPECT_THROW(RunCommand("del C:\\X.BBS"), Failure);
    EXPECT_TRUE(terminal.raw);
  }
}

TEST_F(CommandTest, WhatAnInterpreterWroteIsNeitherOverwrittenNorDrawnOver) {
  ScopedEnv comspec{"COMSPEC", WriteRecorder("recorder").c_str()};
  MoveCursor(10, 15);
  SetColor(11, 0);
  WriteText("MESSAGE", kLineEnd);
  RunCommand("del C:\\X.BBS");
  size_t after = terminal.output.size();
  console.Finish();
  std::string tail = terminal.output.substr(after);
  // Nothing redrawn, and the cursor left where the interpreter put it.
  EXPECT_EQ(tail.find("MESSAGE"), std::string::npos);
  EXPECT_EQ(tail.find('H'), std::string::npos) << tail;

  // The terminal's cursor and colours are unknown now: what is drawn next is
  // placed and coloured explicitly, even at the place where ours stood.
  RunCommand("del C:\\X.BBS");
  after = terminal.output.size();
  WriteText("X", kNoLineEnd);
  console.Flush();
  EXPECT_TRUE(terminal.output.substr(after).starts_with("\x1b[11;1H\x1b[0;96;40mX"))
      << terminal.output.substr(after);
}

}  // namespace
}  // namespace vella
