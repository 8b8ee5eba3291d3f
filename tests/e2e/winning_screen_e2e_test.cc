// The winning screen's whole life on a real terminal: written on the call
// before the lucky one, removed on the lucky call, left alone afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::string_literals;

class WinningScreenE2eTest : public ::testing::Test {
 protected:
  void WriteRecord(int32_t total_calls, int32_t lucky_call,
                   std::string_view display_dir = TestBoard::kDisplayDir) {
    ConfigRecord record = TestBoard::Record(total_calls, lucky_call);
    record.BbsName = "The Test Board";
    record.SysopName = "A. Sysop";
    record.DisplayDir = display_dir;
    for (size_t k = 0; k < kBottomLineCount; ++k)
      record.BottomLines[k] = "Bottom line " + std::to_string(k + 1);
    board.WriteRecord(record);
  }

  ConfigRecord ReadRecord() const {
    std::string bytes = board.RecordBytes();
    EXPECT_EQ(bytes.size(), kRecordSize);
    return RecordInFile(bytes);
  }

  SessionOptions Run(std::vector<std::string> extra_env = {}) const {
    SessionOptions options = board.OnTerminal();
    options.env = board.Env(std::move(extra_env), /*log=*/false);
    return options;
  }

  TestBoard board;
};

TEST_F(WinningScreenE2eTest, WrittenBeforeTheLuckyCallRemovedOnItThenLeftAlone) {
  WriteRecord(98, 100);
  Clock::duration pause;
  {
    PtySession session(Run());
    ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
    Clock::time_point shown = Clock::now();
    for (int column = 15; column < 15 + 45; ++column) {
      EXPECT_EQ(session.Cell(10, column).foreground, 11) << column;
      EXPECT_EQ(session.Cell(10, column).background, 0) << column;
    }
    EXPECT_EQ(session.Cell(10, 14).character, U' ');
    ASSERT_TRUE(session.WaitForExit());
    pause = Clock::now() - shown;
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.RowText(10).substr(14, 45), kWinningMessage);  // still there at the end
    EXPECT_EQ(session.CursorRow(), 11);
    EXPECT_EQ(session.CursorColumn(), 1);
  }
  std::cout << "pause: " << std::chrono::duration_cast<milliseconds>(pause).count() << " ms\n";
  EXPECT_GE(pause, milliseconds(2950));
  EXPECT_LT(pause, milliseconds(4000));
  EXPECT_EQ(ReadRecord().TotalCalls, 99);
  EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
  const std::set<std::string> written = board.List();

  {
    PtySession session(Run());
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.RowText(1).find_first_not_of(' '), std::string::npos);  // nothing said
  }
  EXPECT_EQ(ReadRecord().TotalCalls, 100);
  EXPECT_FALSE(board.Exists(TestBoard::kScreen));
  std::set<std::string> removed = written;
  removed.erase(TestBoard::kScreen);
  EXPECT_EQ(board.List(), removed);

  {
    PtySession session(Run());
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
  }
  ConfigRecord after = ReadRecord();
  EXPECT_EQ(after.TotalCalls, 101);
  EXPECT_EQ(after.LuckyCall, 100);
  EXPECT_EQ(after.HelloName.Text(), "HELLO1  ");
  EXPECT_EQ(board.List(), removed);
}

// Each format's file has a name of its own; the board's other screens, of
// the other formats' names, stay whatever the run does.
TEST_F(WinningScreenE2eTest, EachFormatWritesAndRemovesItsOwnNameOnly) {
  struct Case {
    std::vector<std::string> env;
    const char* file;  // as found or created
    DisplayFormat format;
    const char* settings_file = nullptr;  // vellamorinth.conf beside the record
  };
  const Case cases[] = {
      {{}, "hello1.bbs", DisplayFormat::kAt},
      {{"VELLAMORINTH_DISPLAY_FORMAT=ansi"}, "hello1.ans", DisplayFormat::kAnsi},
      {{"VELLAMORINTH_DISPLAY_FORMAT=CTRL-A"}, "hello1.msg", DisplayFormat::kCtrlA},
      {{"VELLAMORINTH_DISPLAY_FORMAT=plain"}, "hello1.asc", DisplayFormat::kPlain},
      {{"VELLAMORINTH_DISPLAY_FORMAT=ansi", "VELLAMORINTH_DISPLAY_EXTENSION=gr1"},
       "HELLO1.gr1",
       DisplayFormat::kAnsi},
      {{}, "hello1.msg", DisplayFormat::kCtrlA, "VELLAMORINTH_DISPLAY_FORMAT=ctrl-a\n"},
  };
  const std::vector<std::string> own = {"hello1.bbs", "hello1.ans", "hello1.msg", "hello1.asc"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(board / "bbs");
    for (const std::string& name : own) board.Write("bbs/disp/" + name, "the sysop's own");
    std::filesystem::remove(board / "work/vellamorinth.conf");
    if (c.settings_file) board.Write("work/vellamorinth.conf", c.settings_file);
    WriteRecord(98, 100);
    for (int run = 0; run < 2; ++run) {
      PtySession session(Run(c.env));
      if (run == 0) {
        ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
        ASSERT_TRUE(WaitForRawMode(session));
        session.Send(" ");
      }
      ASSERT_TRUE(session.WaitForExit());
      EXPECT_EQ(session.ExitStatus(), 0);
      std::set<std::string> expected;
      for (const std::string& name : own) {
        if (name != c.file || run == 1) {
          EXPECT_EQ(board.Read("bbs/disp/" + name), "the sysop's own") << name;
        }
        expected.insert("bbs/disp/" + name);
      }
      // The sysop's own screen at the name is kept beside the record, then put back.
      const bool own_screen = std::find(own.begin(), own.end(), c.file) != own.end();
      if (run == 0) {
        expected.insert("bbs/disp/"s + c.file);
        EXPECT_EQ(board.Read("bbs/disp/"s + c.file), WinningScreenBytes(ReadRecord(), c.format));
        if (own_screen) expected.insert({"work/VELLA-M.kept", "work/VELLA-M.kept/"s + c.file});
      } else if (!own_screen) {
        expected.erase("bbs/disp/"s + c.file);
      }
      expected.insert({"bbs", "bbs/disp", "work", RecordPath("work")});
      if (c.settings_file) expected.insert("work/vellamorinth.conf");
      EXPECT_EQ(board.List(), expected) << "run " << run;
    }
  }
}

TEST_F(WinningScreenE2eTest, AKeyEndsThePauseAtOnce) {
  WriteRecord(98, 100);
  PtySession session(Run());
  ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
  ASSERT_TRUE(WaitForRawMode(session));
  Clock::time_point pressed = Clock::now();
  session.Send("x");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_LT(Clock::now() - pressed, milliseconds(1000));
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
  // The terminal is handed back as it was.
  EXPECT_EQ(session.Mode().c_lflag & (ICANON | ECHO),
            session.InitialMode().c_lflag & (ICANON | ECHO));
}

TEST_F(WinningScreenE2eTest, AMissingDisplayDirectoryIsTheGeneralError) {
  WriteRecord(98, 100, "C:\\NO\\SUCH\\DIR");
  PtySession session(Run());
  ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
  ASSERT_TRUE(WaitForRawMode(session));
  session.Send(" ");
  ASSERT_TRUE(session.WaitForText(3, 5, "Unexpected Error.... contact author"));
  EXPECT_EQ(session.Cell(3, 5).foreground, 12);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(ReadRecord().TotalCalls, 99);  // the count was saved before
  EXPECT_FALSE(board.Exists("bbs/NO"));
}

// The display file's own name is written only as a regular file, never
// through a link and never into a FIFO (which would hang the run); links
// among the directories above it are the sysop's own tree, as long as they
// stay inside the drive.
TEST_F(WinningScreenE2eTest, TheDisplayFilesNameMustBeAFileOrNothing) {
  board.Write("outside/target", "keep");
  board.MakeDirectory("real");
  TempDir off_the_drive;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void()> make;  // what stands at bbs/disp/HELLO1.BBS
    bool written;
  };
  const Case cases[] = {
      {"link to a file",
       [&] { fs::create_symlink(board / "outside/target", board / TestBoard::kScreen); }, false},
      {"dangling link",
       [&] { fs::create_symlink(board / "outside/none", board / TestBoard::kScreen); }, false},
      {"FIFO", [&] { ASSERT_EQ(mkfifo((board / TestBoard::kScreen).c_str(), 0600), 0); }, false},
      {"directory", [&] { board.MakeDirectory(TestBoard::kScreen); }, false},
      {"linked directory above",
       [&] {
         fs::remove(board / "bbs/disp");
         fs::create_directory_symlink(board / "real", board / "bbs/disp");
       },
       true},
      {"linked directory above, relative",
       [&] {
         fs::remove(board / "bbs/disp");
         fs::create_directory_symlink("../real", board / "bbs/disp");
       },
       true},
      {"linked directory above, out of the drive",
       [&] {
         fs::remove(board / "bbs/disp");
         fs::create_directory_symlink(off_the_drive.path(), board / "bbs/disp");
       },
       false},
      // Where a link leads decides, not the way there.
      {"linked directory above, out of the drive and back into it",
       [&] {
         fs::remove(board / "bbs/disp");
         fs::create_directory_symlink(off_the_drive.path(), board / "bbs/out");
         std::string back = "out/../" + fs::path(board.path()).filename().string() + "/real";
         fs::create_directory_symlink(back, board / "bbs/disp");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(board / "bbs");
    board.MakeDirectory("bbs/disp");
    c.make();
    WriteRecord(98, 100);
    const std::set<std::string> before = board.List();
    PtySession session(Run());
    ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
    ASSERT_TRUE(WaitForRawMode(session));
    session.Send(" ");
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(ReadRecord().TotalCalls, 99);
    EXPECT_EQ(board.Read("outside/target"), "keep");
    EXPECT_TRUE(off_the_drive.Names().empty());
    if (c.written) {
      EXPECT_EQ(board.Read("real/HELLO1.BBS").size(), 1719u);
    } else {
      EXPECT_EQ(session.RowText(3).substr(4, 35), "Unexpected Error.... contact author");
      EXPECT_EQ(board.List(), before);
    }
  }
}

// A drive with no mapping: the writer fails, but a removal is only a failed
// deletion, told by the interpreter's message, and the run ends normally.
TEST_F(WinningScreenE2eTest, AnUnmappedDriveAtRemovalIsTheInterpretersMessage) {
  // The count goes from 99 to 100, so this run removes. Run maps only drive C, which leaves Q
  // without a directory.
  WriteRecord(99, 100, "Q:\\BBS\\DISP");
  PtySession session(Run());
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.RowText(1).substr(0, 28), "Invalid drive specification ");
  EXPECT_EQ(session.Cell(1, 1).foreground, 11);
  EXPECT_EQ(session.RowText(3), std::string(80, ' '));  // no error report
  EXPECT_EQ(ReadRecord().TotalCalls, 100);
}

TEST_F(WinningScreenE2eTest, ShellMetacharactersRunNothingAndTouchOnlyTheOneFile) {
  const std::string directory = "a;touch P1 & touch P2|$(touch P3)`P4`";
  const std::string dos_directory = "C:\\" + directory;
  ASSERT_LE(dos_directory.size(), 40u);
  board.MakeDirectory(directory);
  board.Write(directory + "/other.bbs", "keep");
  board.Write(TestBoard::kScreen, "keep");
  WriteRecord(98, 100, dos_directory);
  const std::set<std::string> before = board.List();

  {
    PtySession session(Run());
    ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
    ASSERT_TRUE(WaitForRawMode(session));
    session.Send("x");
    ASSERT_TRUE(session.WaitForExit());
  }
  std::set<std::string> written = before;
  written.insert(directory + "/HELLO1.BBS");
  EXPECT_EQ(board.List(), written);
  EXPECT_EQ(board.Read(directory + "/HELLO1.BBS").size(), 1719u);

  {
    PtySession session(Run());
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
  }
  EXPECT_EQ(ReadRecord().TotalCalls, 100);
  EXPECT_EQ(board.List(), before);  // only the one file went; P1 to P4 never appeared
  EXPECT_EQ(board.Read(TestBoard::kScreen), "keep");
}

// The display directory exists but no HELLO1.BBS was ever put in it, so the removal due at call
// 100 finds nothing. The message ends its line, which leaves the cursor at the start of row 2.
TEST_F(WinningScreenE2eTest, AMissingFileAtRemovalShowsTheInterpretersMessage) {
  WriteRecord(99, 100);
  PtySession session(Run());
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.RowText(1).substr(0, 15), "File not found ");
  EXPECT_EQ(session.Cell(1, 1).foreground, 11);
  EXPECT_EQ(session.CursorRow(), 2);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(ReadRecord().TotalCalls, 100);
}

TEST_F(WinningScreenE2eTest, ComspecsProgramRunsOnTheTerminalAndKeepsWhatItWrote) {
  board.Write("bin/interp",
              "#!/bin/sh\n"
              "printf 'INTERPRETER %s %s\\n' \"$1\" \"$2\"\n");
  chmod((board / "bin/interp").c_str(), 0755);
  board.Write(TestBoard::kScreen, "keep");
  WriteRecord(99, 100);
  PtySession session(Run({"COMSPEC=C:\\BIN\\INTERP"}));
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.RowText(1).substr(0, 41), "INTERPRETER /C del C:\\BBS\\DISP\\HELLO1.BBS");
  // The run's end left its line and the cursor where it put them.
  EXPECT_EQ(session.CursorRow(), 2);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(board.Read(TestBoard::kScreen), "keep");  // the program chose not to delete
}

// Run as a door, only the lucky caller sees anything: the screen drawn on
// their own terminal, whatever file the board would pick, and no file.
TEST_F(WinningScreenE2eTest, TheDoorDrawsTheScreenForTheLuckyCallerAlone) {
  WriteRecord(0, 100);
  const std::set<std::string> before = board.List();
  for (int32_t calls : {50, 98}) {  // an ordinary call, and the one below the lucky one
    SCOPED_TRACE(calls);
    WriteRecord(calls, 100);
    PtySession session(Run({"VELLAMORINTH_SHOW=door"}));
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.RawOutput(), "");  // the caller's screen as it was
    EXPECT_EQ(ReadRecord().TotalCalls, calls + 1);
  }
  EXPECT_EQ(board.List(), before);  // no display file

  WriteRecord(99, 100);
  PtySession session(Run({"VELLAMORINTH_SHOW=door"}));
  ASSERT_TRUE(session.WaitForText(1, 6, "Vellamorinth V2.0"));
  ASSERT_TRUE(session.WaitForText(15, 9, "Bottom line 1"));
  EXPECT_EQ(session.Cell(1, 6).foreground, 12);
  EXPECT_EQ(session.Cell(1, 6).background, 1);
  EXPECT_EQ(session.Cell(2, 2).character, U'┌');
  ASSERT_TRUE(WaitForRawMode(session));
  EXPECT_EQ(session.ExitStatus(), -1);  // waiting for the caller's key
  session.Send("x");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  // The key was the door's, and the board gets a cleared screen in the
  // usual colours.
  EXPECT_EQ(session.RowText(1).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(session.Cell(1, 1).foreground, 7);
  EXPECT_EQ(session.Cell(1, 1).background, 0);
  EXPECT_EQ(ReadRecord().TotalCalls, 100);
  EXPECT_EQ(board.List(), before);
}

// The door draws the preview's cells, in each terminal's own colours and
// charset: what the caller sees is what the sysop previewed.
TEST_F(WinningScreenE2eTest, TheDoorsScreenIsThePreviewsCellForCell) {
  struct Case {
    const char* term;
    const char* charset;  // empty: the terminal's own
  };
  const Case cases[] = {{"xterm", ""}, {"linux", ""}, {"xterm", "VELLAMORINTH_CHARSET=cp437"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.charset);
    std::vector<std::string> extra = {"VELLAMORINTH_SHOW=door"};
    if (*c.charset) extra.push_back(c.charset);
    auto cells = [](const PtySession& session) {
      std::vector<std::tuple<char32_t, int, int>> all;
      for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
          PtySession::CellInfo cell = session.Cell(row, column);
          all.emplace_back(cell.character, cell.foreground, cell.background);
        }
      }
      return all;
    };
    WriteRecord(99, 100);
    SessionOptions preview_options = Run(extra);
    preview_options.program = VELLA_SYSOP_BINARY;
    preview_options.args = {"preview"};
    preview_options.term = c.term;
    PtySession preview(preview_options);
    ASSERT_TRUE(preview.WaitForExit());
    ASSERT_EQ(preview.ExitStatus(), 0);

    SessionOptions door_options = Run(extra);
    door_options.term = c.term;
    PtySession door(door_options);
    ASSERT_TRUE(door.WaitForText(20, 9, "Bottom line 6"));
    ASSERT_TRUE(WaitForRawMode(door));  // all drawn: waiting for the key
    EXPECT_EQ(cells(door), cells(preview));
    door.Send("x");
    ASSERT_TRUE(door.WaitForExit());
  }
}

TEST_F(WinningScreenE2eTest, TheDoorsScreenWaitsNoLongerThanTheSettingSays) {
  WriteRecord(99, 100);
  PtySession session(Run({"VELLAMORINTH_SHOW=door", "VELLAMORINTH_SHOW_SECONDS=1"}));
  ASSERT_TRUE(session.WaitForText(1, 6, "Vellamorinth V2.0"));
  Clock::time_point shown = Clock::now();
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_LT(Clock::now() - shown, std::chrono::seconds(3));
}

// Both: the file as ever, and the screen drawn at the lucky call too.
TEST_F(WinningScreenE2eTest, BothWritesTheFileAndDrawsTheScreenAtTheLuckyCall) {
  WriteRecord(98, 100);
  {
    PtySession session(Run({"VELLAMORINTH_SHOW=both"}));
    ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
    ASSERT_TRUE(session.WaitForExit());
  }
  EXPECT_TRUE(board.Exists("bbs/disp/HELLO1.BBS"));
  PtySession session(Run({"VELLAMORINTH_SHOW=both", "VELLAMORINTH_SHOW_SECONDS=1"}));
  ASSERT_TRUE(session.WaitForText(1, 6, "Vellamorinth V2.0"));
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_FALSE(board.Exists("bbs/disp/HELLO1.BBS"));
}

// The lucky caller's key wait holds the record for nobody: a call on another
// line meanwhile is counted at once.
TEST_F(WinningScreenE2eTest, TheDrawnScreensKeyWaitHoldsUpNoOtherCall) {
  for (const char* show : {"door", "both"}) {
    SCOPED_TRACE(show);
    WriteRecord(99, 100);
    board.Write(TestBoard::kScreen, WinningScreenBytes(board.ReadRecord(), DisplayFormat::kAt));
    std::string setting = std::string("VELLAMORINTH_SHOW=") + show;
    PtySession lucky(Run({setting}));
    ASSERT_TRUE(lucky.WaitForText(1, 6, "Vellamorinth V2.0"));
    ASSERT_TRUE(WaitForRawMode(lucky));
    PlainRun other = RunWithoutTerminal(board.Plain("", {setting, "VELLAMORINTH_LOCK_SECONDS=1"}));
    EXPECT_EQ(other.exit_status, 0);
    EXPECT_EQ(ReadRecord().TotalCalls, 101);
    EXPECT_EQ(lucky.ExitStatus(), -1);  // still waiting for its caller's key
    lucky.Send("x");
    ASSERT_TRUE(lucky.WaitForExit());
  }
}

}  // namespace
}  // namespace vella::testing
