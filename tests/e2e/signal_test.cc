// Signals and hangups from outside, against the real program on a real
// terminal: the run ends (or stops, or redraws) and leaves the terminal and
// the record as they must be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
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

constexpr char kTitle[] = "Configuration Menu for VELLAMORINTH Version 1.0";

struct Termination {
  const char* name;
  int signal;
};
constexpr Termination kTerminations[] = {
    {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};

// Where a setup run is when something happens to it.
enum class Stage {
  kFirstPrompt,  // "Boa" typed at the first prompt
  kQuestion,     // at the question about the bottom lines, the cursor hidden
  kEditor,       // in the bottom lines' editor, the cursor an underline
};
struct StageCase {
  const char* name;
  Stage stage;
};
constexpr StageCase kStages[] = {{"first prompt", Stage::kFirstPrompt},
                                 {"question", Stage::kQuestion},
                                 {"editor", Stage::kEditor}};

double CpuSecondsOfChildren() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class SignalTest : public ::testing::Test {
 protected:
  static ConfigRecord Record(int32_t total_calls, int32_t lucky_call) {
    ConfigRecord record = TestBoard::Record(total_calls, lucky_call);
    record.BbsName = "Old Board";
    record.SysopName = "Old Sysop";
    for (size_t k = 0; k < kBottomLineCount; ++k)
      record.BottomLines[k] = "Old line " + std::to_string(k + 1);
    return record;
  }
  // Writes the record and returns its bytes.
  std::string WriteRecord(int32_t total_calls, int32_t lucky_call) const {
    return board.WriteRecord(Record(total_calls, lucky_call));
  }
  std::string RecordFile() const { return board.RecordBytes(); }

  SessionOptions Options(std::vector<std::string> args = {}, bool job_control = false,
                         std::vector<std::string> extra_env = {}) const {
    SessionOptions options{.args = std::move(args),
                           .cwd = board / "work",
                           .env = board.Env(std::move(extra_env), /*log=*/false),
                           .clean_env = true,
                           .job_control = job_control};
    return options;
  }

  // The terminal as the run found it: its modes, a visible cursor of the
  // terminal's own shape.
  static void ExpectTerminalPutBack(const PtySession& s) {
    termios now = s.Mode();
    const termios& before = s.InitialMode();
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
    EXPECT_NE(now.c_lflag & ECHO, 0u);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.oracle().CursorShape(), CursorShapeKind::kBlock);
  }

  static void Reply(PtySession& s, int row, int column, const std::string& prompt, int reply_column,
                    const std::string& reply) {
    SCOPED_TRACE(prompt);
    ASSERT_TRUE(s.WaitForText(row, column, prompt + "? ")) << s.RowText(row);
    ASSERT_TRUE(WaitForCursor(s, row, reply_column));
    s.Send(reply + "\r");
  }
  // Every setting after the board's name.
  static void AnswerTheRest(PtySession& s) {
    Reply(s, 5, 2, "Enter Sysop Full Name....... ", 33, "Sysop");
    Reply(s, 7, 2, "Enter current total calls to BBS... ", 40, "7");
    Reply(s, 9, 2, "Enter the lucky call number. ", 33, "9");
    Reply(s, 12, 15, "Drive,Path... ", 31, "d:\\");
    Reply(s, 14, 2, "Enter the hello screen you want use. (HELLO#, no ext needed )", 65, "HI");
  }

  // Takes a setup run to `stage`.
  static void BringTo(PtySession& s, Stage stage) {
    ASSERT_TRUE(s.WaitForText(3, 2, "Enter your BBS Name........ ? "));
    ASSERT_TRUE(WaitForCursor(s, 3, 32));
    ASSERT_TRUE(WaitForRawMode(s));
    s.Send("Boa");
    ASSERT_TRUE(s.WaitForText(3, 32, "Boa"));
    if (stage == Stage::kFirstPrompt) return;
    s.Send("rd\r");
    AnswerTheRest(s);
    ASSERT_TRUE(WaitForCursor(s, 18, 72));
    ASSERT_TRUE(PumpUntil(s, [&] { return !s.CursorVisible(); }));
    if (stage == Stage::kQuestion) return;
    s.Send("y");
    ASSERT_TRUE(WaitForCursor(s, 6, 10));
    ASSERT_TRUE(
        PumpUntil(s, [&] { return s.oracle().CursorShape() == CursorShapeKind::kUnderline; }));
  }

  TestBoard board;
};

TEST_F(SignalTest, TerminationEndsASetupRunWhichSavesNothing) {
  const std::string before = WriteRecord(5, 10);
  for (const Termination& t : kTerminations) {
    for (const StageCase& stage : kStages) {
      SCOPED_TRACE(std::string(t.name) + " at the " + stage.name);
      PtySession s(Options({"setup"}));
      BringTo(s, stage.stage);
      if (HasFatalFailure()) return;
      s.Signal(t.signal);
      ASSERT_TRUE(s.WaitForExit(milliseconds(5000)));
      // It ends as the signal asks, so whoever sent it sees it.
      EXPECT_EQ(s.ExitStatus(), 128 + t.signal);
      ExpectTerminalPutBack(s);
      EXPECT_EQ(RecordFile(), before);
    }
  }
}

// The line editor shapes the cursor; the run asks the terminal first for the
// cursor's own style and gives that back, however it ends. Without an answer
// it gives back "the terminal's own", ESC [ 0 SP q, as it always did.
TEST_F(SignalTest, TheCursorComesBackInTheStyleTheTerminalReported) {
  struct Answer {
    const char* name;
    std::string bytes;
    std::string given_back;
  };
  const Answer answers[] = {
      {"a steady block", "\x1bP1$r2 q\x1b\\\x1b[?64;1;22c", "\x1b[2 q"},
      {"attributes only, as GNU screen", "\x1b[?1;2c", "\x1b[0 q"},
      {"no answer", "", "\x1b[0 q"},
  };
  for (const Answer& answer : answers) {
    for (bool terminated : {false, true}) {
      SCOPED_TRACE(std::string(answer.name) + (terminated ? ", ended by SIGTERM" : ""));
      WriteRecord(5, 10);
      PtySession s(Options({"setup"}));
      BringTo(s, Stage::kQuestion);
      if (HasFatalFailure()) return;
      s.Send("y");
      ASSERT_TRUE(PumpUntil(
          s, [&] { return s.RawOutput().find("\x1bP$q q\x1b\\\x1b[c") != std::string::npos; }));
      EXPECT_EQ(s.RawOutput().find("\x1b[3 q"), std::string::npos);  // asked before the shape
      // A key typed before the answer is a key all the same.
      s.Send("ab" + answer.bytes);
      ASSERT_TRUE(s.WaitForText(6, 10, "ab"));
      ASSERT_TRUE(
          PumpUntil(s, [&] { return s.oracle().CursorShape() == CursorShapeKind::kUnderline; }));
      if (terminated) {
        s.Signal(SIGTERM);
      } else {
        s.Send("\r\r\r\r\r\r");
      }
      ASSERT_TRUE(s.WaitForExit(milliseconds(5000)));
      EXPECT_EQ(s.ExitStatus(), terminated ? 128 + SIGTERM : 0);
      const std::string& out = s.RawOutput();
      size_t underline = out.rfind("\x1b[3 q");
      size_t given_back = out.rfind(answer.given_back);
      ASSERT_NE(given_back, std::string::npos);
      EXPECT_GT(given_back, underline);
      EXPECT_EQ(out.find(" q", given_back + answer.given_back.size()), std::string::npos);
      ExpectTerminalPutBack(s);
    }
  }
}

TEST_F(SignalTest, TerminationInTheWinningPauseKeepsTheNewCountAndWritesTheScreen) {
  ConfigRecord after = Record(99, 100);
  for (const Termination& t : kTerminations) {
    SCOPED_TRACE(t.name);
    WriteRecord(98, 100);
    std::filesystem::remove(board / TestBoard::kScreen);
    PtySession s(Options());
    ASSERT_TRUE(s.WaitForText(10, 15, kWinningMessage));
    Clock::time_point sent = Clock::now();
    s.Signal(t.signal);
    ASSERT_TRUE(s.WaitForExit(milliseconds(5000)));
    EXPECT_LT(Clock::now() - sent, milliseconds(2000));  // the pause is 3 s
    EXPECT_EQ(s.ExitStatus(), 128 + t.signal);
    ExpectTerminalPutBack(s);
    EXPECT_EQ(RecordFile(), RecordFileBytes(after));
    // The next caller is the lucky one: the screen must be there for it.
    EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
  }
}

// True while `signal` has come to the living process and is blocked there:
// held back, not on its way.
bool HeldBack(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  bool pending = false, blocked = false;
  auto has = [&](const std::string& line) {
    return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  };
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:") && line.find_first_of("ZX", 6) != std::string::npos)
      return false;
    if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) pending |= has(line);
    if (line.starts_with("SigBlk:")) blocked = has(line);
  }
  return pending && blocked;
}

// True once the process has `path` open.
bool HasOpen(pid_t pid, const std::filesystem::path& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

TEST_F(SignalTest, TerminationWhileWaitingForTheRecordEndsAtOnceCountingNothing) {
  // The test holds the record's lock, so the run waits with the file open and
  // the record not yet read. The signal comes there.
  const std::string before = WriteRecord(41, 1000);
  for (const Termination& t : kTerminations) {
    SCOPED_TRACE(t.name);
    HeldLock lock(board.RecordFile(), 0, kRecordLockLength);
    PtySession s(Options());
    ::testing::AssertionResult waits =
        WaitUntilBlocked(s, WaitingForLock, "waiting for the record");
    EXPECT_TRUE(HasOpen(s.pid(), board.RecordFile()));
    EXPECT_EQ(s.ExitStatus(), -1);
    Clock::time_point sent = Clock::now();
    s.Signal(t.signal);
    bool ended = s.WaitForExit(milliseconds(5000));
    Clock::duration took = Clock::now() - sent;
    lock.Release();  // before the file is read in here, which would release it too
    ASSERT_TRUE(waits);
    ASSERT_TRUE(ended);
    EXPECT_LT(took, milliseconds(100));
    EXPECT_EQ(s.ExitStatus(), 128 + t.signal);
    EXPECT_EQ(RecordFile(), before);
    ExpectTerminalPutBack(s);
    std::cout << t.name << " while waiting for the record: ended "
              << std::chrono::duration_cast<milliseconds>(took).count() << " ms after it\n";
  }
}

TEST_F(SignalTest, TerminationAtAnyMomentOfACountedRunLeavesAWholeRecord) {
  // How long a counted run takes here, so the signals fall all over it.
  WriteRecord(0, 1'000'000);
  Clock::duration run_time;
  {
    Clock::time_point start = Clock::now();
    PtySession s(Options());
    ASSERT_TRUE(s.WaitForExit());
    run_time = Clock::now() - start;
  }
  constexpr int kRuns = 48;
  // The delays close in on the moment between a signal that comes too early
  // (the old count) and one that comes too late (the run has ended), where
  // it lands in the middle of the count.
  std::mt19937 random(20261222);
  using std::chrono::microseconds;
  double low = 0;
  double high = static_cast<double>(std::chrono::duration_cast<microseconds>(run_time).count());
  int32_t count = 1;
  int before_count = 0, after_count = 0, finished = 0;
  for (int i = 0; i < kRuns; ++i) {
    const Termination& t = kTerminations[i % std::size(kTerminations)];
    double spread = std::max(high - low, 200.0);
    std::uniform_real_distribution<double> pick(std::max(0.0, low - spread / 4), high + spread / 4);
    auto delay = microseconds(static_cast<long long>(pick(random)));
    SCOPED_TRACE(std::string(t.name) + " after " + std::to_string(delay.count()) + " us");
    PtySession s(Options());
    std::this_thread::sleep_for(delay);
    s.Signal(t.signal);
    ASSERT_TRUE(s.WaitForExit());
    std::string bytes = RecordFile();
    ASSERT_EQ(bytes.size(), kRecordSize);
    int32_t now = RecordInFile(bytes).TotalCalls;
    // Old or new, and nothing else in the record touched.
    EXPECT_TRUE(now == count || now == count + 1) << now;
    EXPECT_EQ(bytes, RecordFileBytes(Record(now, 1'000'000)));
    double at = static_cast<double>(delay.count());
    if (s.ExitStatus() == 0) {
      EXPECT_EQ(now, count + 1);
      ++finished;
      high = std::max(low, std::min(high, at));
    } else {
      EXPECT_EQ(s.ExitStatus(), 128 + t.signal);
      ++(now == count ? before_count : after_count);
      if (now == count) low = std::min(high, std::max(low, at));
    }
    EXPECT_EQ(s.Mode().c_lflag, s.InitialMode().c_lflag);
    count = now;
  }
  std::cout << "counted run " << std::chrono::duration_cast<milliseconds>(run_time).count()
            << " ms; " << kRuns << " signalled: " << before_count << " ended before the count, "
            << after_count << " after it, " << finished << " finished first\n";
}

// An ordinary call holds the termination signals back rather than set up
// handlers for them; one that comes meanwhile must still end the run, once
// its screen is out. The run is kept inside by a screen that takes nothing:
// a pipe already full.
TEST_F(SignalTest, ATerminationDuringAnOrdinaryCallEndsItWhenItsScreenIsOut) {
  struct Case {
    const char* name;
    bool blocked_by_starter;  // whoever started the run had SIGTERM blocked
    int exit_status;
  };
  const Case cases[] = {
      {"held back by the run", false, 128 + SIGTERM},
      {"blocked by its starter: left to it", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(5, 1'000'000);
    const std::string fifo = board / "screen.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    size_t filled = 0;
    for (ssize_t n; (n = write(filler, block.data(), block.size())) > 0;)
      filled += static_cast<size_t>(n);
    close(filler);

    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (c.blocked_by_starter) pthread_sigmask(SIG_BLOCK, &term, &before);
    pid_t pid = StartWithoutTerminal({.cwd = board / TestBoard::kWorkDir,
                                      .env = board.Env({}, /*log=*/false),
                                      .clean_env = true},
                                     fifo);
    if (c.blocked_by_starter) pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Counted, and now at its screen.
    ASSERT_TRUE(
        WaitUntil([&] { return RecordInFile(RecordFile()).TotalCalls == 6; }, "the run's count"));
    ASSERT_TRUE(WaitUntilBlocked(pid, WaitingToWrite, "held by its screen"));
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return HeldBack(pid, SIGTERM); }, "SIGTERM held back"));
    EXPECT_TRUE(WaitingToWrite(BlockedIn(pid).value_or(BlockedCall{})));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still at its screen

    fcntl(reader, F_SETFL, 0);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(WaitForRun(pid), c.exit_status);
    ASSERT_GT(out.size(), filled);
    EXPECT_EQ(out.substr(filled), "\x1b[0;37;40m\x1b[2J\x1b[0;96;40m\x1b[1;1H");
    EXPECT_EQ(RecordFile(), RecordFileBytes(Record(6, 1'000'000)));
    std::filesystem::remove(fifo);
  }
}

TEST_F(SignalTest, StopRestoresTheTerminalAndContinueRedrawsTheModel) {
  for (Stage stage : {Stage::kFirstPrompt, Stage::kEditor}) {
    SCOPED_TRACE(stage == Stage::kEditor ? "editor" : "first prompt");
    PtySession s(Options({"setup"}, /*job_control=*/true));
    BringTo(s, stage);
    if (HasFatalFailure()) return;

    s.Signal(SIGTSTP);
    ASSERT_TRUE(s.WaitUntilStopped());
    s.Pump(milliseconds(20));
    {
      SCOPED_TRACE("while stopped");
      ExpectTerminalPutBack(s);
    }
    // The shell has the terminal meanwhile and writes on it.
    s.WriteAsAnotherProgram("\x1b[2J\x1b[H[1]+  Stopped    vella setup\r\n$ ");
    ASSERT_TRUE(s.WaitForText(1, 1, "[1]+  Stopped"));
    size_t before_continue = s.RawOutput().size();

    s.Signal(SIGCONT);
    ASSERT_TRUE(WaitForRawMode(s));
    ASSERT_TRUE(s.WaitForText(1, 15, kTitle)) << s.RowText(1);
    EXPECT_NE(s.RawOutput().find("\x1b[2J", before_continue), std::string::npos);
    EXPECT_FALSE(s.Stopped());
    if (stage == Stage::kFirstPrompt) {
      EXPECT_TRUE(s.WaitForText(3, 2, "Enter your BBS Name........ ? Boa"));
      EXPECT_TRUE(WaitForCursor(s, 3, 35));
      s.Send("rd\r");
      AnswerTheRest(s);
      ASSERT_TRUE(WaitForCursor(s, 18, 72));
      s.Send("n");
    } else {
      EXPECT_TRUE(s.WaitForText(16, 10, "Left/Right Arrow , Insert , Backspace , Del Keys Active"));
      EXPECT_TRUE(WaitForCursor(s, 6, 10));
      EXPECT_TRUE(
          PumpUntil(s, [&] { return s.oracle().CursorShape() == CursorShapeKind::kUnderline; }));
      s.Send("abc\r");
      for (int row = 7; row <= 11; ++row) {
        ASSERT_TRUE(WaitForCursor(s, row, 10));
        s.Send("\x1b");
      }
    }
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
    ExpectTerminalPutBack(s);
    std::string bytes = RecordFile();
    ASSERT_EQ(bytes.size(), kRecordSize);
    ConfigRecord record = RecordInFile(bytes);
    EXPECT_EQ(record.BbsName.Text(), "Board" + std::string(35, ' '));
    EXPECT_EQ(record.TotalCalls, 7);
    if (stage == Stage::kEditor) {
      EXPECT_EQ(record.BottomLines[0].Text(), "ABC" + std::string(57, ' '));
    }
  }
}

TEST_F(SignalTest, WindowChangeRedrawsTheModelAtItsOwnSize) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // none: the signal alone
  };
  const Case cases[] = {
      {"signal alone", {}},
      {"larger window", {{30, 100}}},
      {"smaller, then back", {{20, 60}, {25, 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s(Options({"setup"}));
    BringTo(s, Stage::kFirstPrompt);
    if (HasFatalFailure()) return;
    s.WriteAsAnotherProgram("\x1b[2J\x1b[Hnoise");
    ASSERT_TRUE(s.WaitForText(1, 1, "noise"));
    if (c.sizes.empty()) s.Signal(SIGWINCH);
    for (auto [rows, columns] : c.sizes) {
      s.Resize(rows, columns);
      s.Pump(milliseconds(20));
    }
    ASSERT_TRUE(s.WaitForText(1, 15, kTitle)) << s.RowText(1);
    ASSERT_TRUE(s.WaitForText(3, 2, "Enter your BBS Name........ ? Boa"));
    EXPECT_TRUE(WaitForCursor(s, 3, 35));
    s.Send("rd\r");
    AnswerTheRest(s);
    ASSERT_TRUE(WaitForCursor(s, 18, 72));
    s.Send("n");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
    std::string bytes = RecordFile();
    EXPECT_EQ(bytes.substr(0, 40), "Board" + std::string(35, ' '));
  }
}

TEST_F(SignalTest, HangupEndsASetupRunAtOnceSavingNothing) {
  // The terminal goes away: as the session's leader the program is told by
  // SIGHUP; as a job of a shell that passes no hangup on, it finds only that
  // reads and writes fail, and ends through the failure path.
  struct Case {
    const char* name;
    bool job_control;
    int exit_status;
  };
  const Case cases[] = {{"session leader", false, 128 + SIGHUP}, {"job", true, 0}};
  const std::string before = WriteRecord(5, 10);
  for (const Case& c : cases) {
    for (const StageCase& stage : kStages) {
      SCOPED_TRACE(std::string(c.name) + " at the " + stage.name);
      PtySession s(Options({"setup"}, c.job_control));
      BringTo(s, stage.stage);
      if (HasFatalFailure()) return;
      double cpu_before = CpuSecondsOfChildren();
      Clock::time_point closed = Clock::now();
      s.CloseMaster();
      ASSERT_TRUE(s.WaitForExit(milliseconds(5000)));
      Clock::duration took = Clock::now() - closed;
      EXPECT_LT(took, milliseconds(1000));
      EXPECT_EQ(s.ExitStatus(), c.exit_status);
      EXPECT_EQ(RecordFile(), before);
      // The whole run's processor time, start included: a loop on the failed
      // reads would add what the wait lasted.
      double cpu = CpuSecondsOfChildren() - cpu_before;
      std::cout << c.name << " at the " << stage.name << ": ended "
                << std::chrono::duration_cast<milliseconds>(took).count()
                << " ms after the hangup, " << static_cast<int>(cpu * 1000) << " ms of processor\n";
    }
  }
}

TEST_F(SignalTest, HangupInTheWinningPauseKeepsTheNewCountAndWritesTheScreen) {
  // Told by SIGHUP, the run ends at once. A job that is not told finds the
  // keyboard at its end: the pause runs out as without a terminal, and the
  // run goes on without spinning.
  struct Case {
    const char* name;
    bool job_control;
    int exit_status;
    milliseconds within;
  };
  const Case cases[] = {{"session leader", false, 128 + SIGHUP, milliseconds(1000)},
                        {"job", true, 0, milliseconds(4500)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(98, 100);
    std::filesystem::remove(board / TestBoard::kScreen);
    PtySession s(Options({}, c.job_control));
    ASSERT_TRUE(s.WaitForText(10, 15, kWinningMessage));
    double cpu_before = CpuSecondsOfChildren();
    Clock::time_point closed = Clock::now();
    s.CloseMaster();
    ASSERT_TRUE(s.WaitForExit(milliseconds(6000)));
    Clock::duration took = Clock::now() - closed;
    double cpu = CpuSecondsOfChildren() - cpu_before;
    EXPECT_LT(took, c.within);
    EXPECT_LT(cpu, 1.0);
    EXPECT_EQ(s.ExitStatus(), c.exit_status);
    EXPECT_EQ(RecordFile(), RecordFileBytes(Record(99, 100)));
    EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
    std::cout << c.name << " in the pause: ended "
              << std::chrono::duration_cast<milliseconds>(took).count() << " ms after the hangup, "
              << static_cast<int>(cpu * 1000) << " ms of processor\n";
  }
}

// One line of /proc/<pid>/status, its value as a number.
uint64_t StatusMask(const std::string& status, const std::string& name) {
  size_t at = status.find(name + ":\t");
  if (at == std::string::npos) return ~uint64_t{0};
  return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

TEST_F(SignalTest, TheInterpreterStartsWithDefaultSignalsAndNoneBlocked) {
  // The shell reads its own status itself: a program it started would find
  // it in the middle of starting that program, every signal held back.
  board.Write("bin/interp",
              "#!/bin/sh\n"
              "while IFS= read -r line; do\n"
              "  case \"$line\" in Sig*) printf '%s\\n' \"$line\";; esac\n"
              "done < /proc/$$/status > status.txt\n");
  chmod((board / "bin/interp").c_str(), 0755);
  WriteRecord(99, 100);
  PtySession s(Options({}, false, {"COMSPEC=C:\\BIN\\INTERP"}));
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);
  std::string status = board.Read("work/status.txt");
  // What the program was given: the test's own ignored signals, but for
  // SIGPIPE, which the session gives at its default.
  std::ifstream own("/proc/self/status");
  std::string own_status((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
  // The C library's own signals above 31 are its business.
  constexpr uint64_t kStandard = (uint64_t{1} << 31) - 1;
  uint64_t given = StatusMask(own_status, "SigIgn") & kStandard & ~(uint64_t{1} << (SIGPIPE - 1));
  EXPECT_EQ(StatusMask(status, "SigIgn") & kStandard, given) << status;
  EXPECT_EQ(StatusMask(status, "SigBlk"), 0u) << status;
}

}  // namespace
}  // namespace vella::testing
