// Counted runs of the real program on a real pseudo-terminal, read by a real
// terminal emulator, on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/terminal_oracle.h"
#include "support/test_board.h"

namespace vella {
namespace {

using testing::PlainRun;
using testing::PtySession;
using testing::RunWithoutTerminal;
using testing::SessionOptions;
using testing::TempDir;

constexpr const char* kRecordName = kConfigFileName;
constexpr char kUnexpected[] = "Unexpected Error.... contact author";

std::string RecordWith(int32_t total_calls, int32_t lucky_call) {
  ConfigRecord record;
  record.BbsName = "The Lighthouse";
  record.TotalCalls = total_calls;
  record.LuckyCall = lucky_call;
  return testing::RecordFileBytes(record);
}

int32_t TotalCallsIn(const std::string& file) {
  EXPECT_GE(file.size(), kRecordSize);
  return testing::RecordInFile(file).TotalCalls;
}

void ExpectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
}

// Every cell of rows `from` to `to` is a blank on black.
void ExpectBlankRows(const testing::TerminalOracle& screen, int from, int to) {
  for (int r = from; r <= to; ++r)
    for (int c = 1; c <= screen.columns(); ++c) {
      testing::CellInfo cell = screen.Cell(r, c);
      ASSERT_EQ(cell.character, U' ') << r << "," << c;
      ASSERT_EQ(cell.background, 0) << r << "," << c;
    }
}

class CountedRunTest : public ::testing::Test {
 protected:
  SessionOptions Options(std::vector<std::string> args = {}) {
    return {.args = std::move(args), .cwd = dir.path()};
  }
  // Runs to the end on a pseudo-terminal.
  void Run(PtySession& session) {
    ASSERT_TRUE(session.WaitForExit()) << session.RawOutput();
    EXPECT_EQ(session.ExitStatus(), 0);
  }
  // The error report for any failure but a missing file, alone on a black screen.
  void ExpectUnexpectedError(const testing::TerminalOracle& screen) {
    EXPECT_EQ(screen.RowText(3).substr(0, 4 + std::strlen(kUnexpected)),
              "    " + std::string(kUnexpected));
    for (int c = 5; c < 5 + static_cast<int>(std::strlen(kUnexpected)); ++c) {
      ASSERT_EQ(screen.Cell(3, c).foreground, 12) << c;
      ASSERT_EQ(screen.Cell(3, c).background, 0) << c;
    }
    ExpectBlankRows(screen, 1, 2);
    ExpectBlankRows(screen, 4, std::min(screen.rows(), kScreenRows));
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.CursorColumn(), 1);
  }

  TempDir dir;
};

TEST_F(CountedRunTest, FirstRunCreatesTheRecordOnAScreenClearedToBlack) {
  PtySession session(Options());
  termios before = session.InitialMode();
  Run(session);
  ExpectBlankRows(session.oracle(), 1, kScreenRows);
  EXPECT_EQ(session.CursorRow(), 1);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_TRUE(session.CursorVisible());
  ExpectSameModes(session.Mode(), before);

  EXPECT_EQ(dir.Names(), std::vector<std::string>{kRecordName});
  std::string expected(kRecordSize, '\0');
  expected[128] = 1;
  EXPECT_EQ(dir.Read(kRecordName), expected);

  PtySession second(Options());
  Run(second);
  EXPECT_EQ(TotalCallsIn(dir.Read(kRecordName)), 2);
}

// The run shows nothing before its own ClearScreen and leaves the screen, the
// cursor and the colours last set to whatever runs after it.
TEST_F(CountedRunTest, TouchesTheScreenOnlyFromItsClearOn) {
  const std::string before = "\033[5;10H\033[45mOLD\033[0m";
  SessionOptions options =
      Options({"-c", "printf '" + before + "'; \"$0\"; printf X", VELLA_BINARY});
  options.program = "/bin/sh";
  PtySession session(options);
  Run(session);

  const std::string& raw = session.RawOutput();
  size_t clear = raw.find("\033[2J");
  ASSERT_NE(clear, std::string::npos);
  testing::TerminalOracle up_to_clear(25, 80);
  up_to_clear.Feed(std::string_view(raw).substr(0, clear));
  EXPECT_EQ(up_to_clear.RowText(5).substr(9, 3), "OLD");
  EXPECT_EQ(up_to_clear.Cell(5, 10).background, 5);
  EXPECT_EQ(raw.find("\033[2J", clear + 1), std::string::npos) << "cleared twice";

  // What the shell prints next lands at the model's cursor in light cyan.
  EXPECT_EQ(session.Cell(1, 1).character, U'X');
  EXPECT_EQ(session.Cell(1, 1).foreground, 11);
  EXPECT_EQ(session.Cell(1, 1).background, 0);
  EXPECT_EQ(session.RowText(5), std::string(80, ' '));
}

TEST_F(CountedRunTest, UnwritableRecordShowsTheErrorReportAndKeepsTheFile) {
  std::string old = RecordWith(41, 100) + std::string(104, '\x5a');
  dir.Write(kRecordName, old);
  dir.MakeImmutable(kRecordName);
  PtySession session(Options());
  Run(session);
  ExpectUnexpectedError(session.oracle());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(dir.Read(kRecordName), old);
}

// A record that cannot grow (a full disk), and a link to something that is no
// file (which would "count" into nothing, or hang in open()), fail at once.
TEST_F(CountedRunTest, ARecordThatCannotBeWrittenOrIsNoFileShowsTheErrorReportAndHandsBackColour7) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* link_to;  // null: a full disk
  };
  const Case cases[] = {{"full disk", nullptr},
                        {"link to /dev/full", "/dev/full"},
                        {"link to /dev/null", "/dev/null"},
                        {"link to a FIFO", "fifo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / kRecordName);
    SessionOptions options = Options();
    if (c.link_to == nullptr) {
      options.program = "/bin/sh";
      options.args = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"", VELLA_BINARY};
    } else {
      std::filesystem::create_symlink(c.link_to, dir / kRecordName);
    }
    auto start = std::chrono::steady_clock::now();
    PtySession session(options);
    Run(session);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ExpectUnexpectedError(session.oracle());
    // What the board writes next is in the ordinary colours, not light red.
    testing::TerminalOracle then(25, 80);
    then.Feed(session.RawOutput());
    then.Feed("X");
    EXPECT_EQ(then.Cell(4, 1).character, U'X');
    EXPECT_EQ(then.Cell(4, 1).foreground, 7);
    EXPECT_EQ(then.Cell(4, 1).background, 0);
  }
}

// The count and the decision on it in 32-bit arithmetic that wraps.
TEST_F(CountedRunTest, CountsAndDecidesWithWrappingArithmetic) {
  struct Case {
    int32_t total_calls, lucky_call;
    std::string saved;  // bytes 128 to 131 after the run
    bool winning_screen;
  };
  const Case cases[] = {
      {-1, 5, std::string("\0\0\0\0", 4), false},
      {INT32_MAX, 0, std::string("\0\0\0\x80", 4), false},
      {INT32_MIN, 0, std::string("\x01\0\0\x80", 4), false},
      {-2, 0, "\xff\xff\xff\xff", true},
      {INT32_MAX - 1, INT32_MIN, "\xff\xff\xff\x7f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total_calls) + " of " + std::to_string(c.lucky_call));
    ConfigRecord record = testing::TestBoard::Record(c.total_calls, c.lucky_call);
    record.DisplayDir = ".";
    dir.Write(kRecordName, testing::RecordFileBytes(record));
    // A key ends the winning screen's pause at once.
    PlainRun run = RunWithoutTerminal({.cwd = dir.path(), .input = "x"});
    EXPECT_EQ(run.exit_status, 0);
    std::string file = dir.Read(kRecordName);
    ASSERT_EQ(file.size(), kRecordSize);
    EXPECT_EQ(file.substr(kTotalCallsOffset, 4), c.saved);
    EXPECT_EQ(dir.Exists("HELLO1.BBS"), c.winning_screen);
    if (c.winning_screen) std::filesystem::remove(dir / "HELLO1.BBS");
  }
}

// The same screen whatever the terminal: 80x24 clips row 25 only, a larger
// window shows the 80x25 screen in its corner, tmux and the Linux console
// agree with xterm.
TEST_F(CountedRunTest, SameCellsOnEveryTerminal) {
  dir.Write(kRecordName, RecordWith(7, 0));
  dir.MakeImmutable(kRecordName);
  struct Case {
    int rows, columns;
    const char* term;
  };
  const Case cases[] = {{24, 80, "xterm"},
                        {25, 80, "xterm-256color"},
                        {40, 100, "xterm"},
                        {24, 80, "tmux-256color"},
                        {25, 80, "linux"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " " + c.term);
    SessionOptions options = Options();
    options.rows = c.rows;
    options.columns = c.columns;
    options.term = c.term;
    PtySession session(options);
    Run(session);
    ExpectUnexpectedError(session.oracle());
    if (c.columns > 80) {
      for (int r = 1; r <= 24; ++r) ASSERT_EQ(session.RowText(r).substr(80), std::string(20, ' '));
      ExpectBlankRows(session.oracle(), 26, c.rows);
    }
  }
}

TEST_F(CountedRunTest, RunsWithoutATerminal) {
  PtySession reference(Options());
  Run(reference);
  std::filesystem::remove(dir / kRecordName);

  for (bool use_files : {false, true}) {
    SCOPED_TRACE(use_files ? "files" : "pipes");
    PlainRun run = RunWithoutTerminal({.cwd = dir.path(), .use_files = use_files});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, reference.RawOutput());
  }
  EXPECT_EQ(TotalCallsIn(dir.Read(kRecordName)), 2);
}

// A board script whose reader went away: the screen cannot be written, which
// is a failure like any other, not the end of the program by a signal.
TEST_F(CountedRunTest, OutputThatNobodyReadsStillCountsAndExitsZero) {
  PlainRun run = RunWithoutTerminal({.cwd = dir.path(), .output_closed = true});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(TotalCallsIn(dir.Read(kRecordName)), 1);
}

TEST_F(CountedRunTest, OnlyALoneSetupWordSkipsTheCount) {
  struct Case {
    std::vector<std::string> args;
    bool counted;
  };
  const Case cases[] = {
      {{"setup"}, false},  {{"  SeTuP"}, false},     {{"/Setup"}, false},
      {{"-SETUP"}, false}, {{"setup", "now"}, true}, {{"setup "}, true},
      {{"\tsetup"}, true}, {{"setups"}, true},       {{}, true},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    dir.Write(kRecordName, RecordWith(5, 0));
    // No terminal and no input: a setup run cannot wait for a sysop who is
    // not there, and must end without counting.
    PlainRun run = RunWithoutTerminal({.args = c.args, .cwd = dir.path()});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(TotalCallsIn(dir.Read(kRecordName)), c.counted ? 6 : 5);
  }
}

}  // namespace
}  // namespace vella
