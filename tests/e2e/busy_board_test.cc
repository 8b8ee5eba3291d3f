// The winning screen on a board with several lines: calls that overlap, a
// caller reading the screen while it is rewritten, runs killed while they
// write it, runs that wait for a lock another process holds, and writers and
// lucky calls held up or killed: no winning screen outlives its lucky call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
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

class BusyBoardTest : public ::testing::Test {
 protected:
  static constexpr const char* kScreen = TestBoard::kScreen;

  static ConfigRecord Record(int32_t total_calls, int32_t lucky_call = 100,
                             std::string_view bottom = "Well done") {
    ConfigRecord record = TestBoard::Record(total_calls, lucky_call);
    record.BottomLines[0] = bottom;
    return record;
  }
  void WriteRecord(int32_t total_calls, int32_t lucky_call = 100,
                   std::string_view bottom = "Well done") {
    board.WriteRecord(Record(total_calls, lucky_call, bottom));
  }
  // The winning screen as the writing call for the record at 98 writes it.
  std::string Screen() {
    WriteRecord(98);
    EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
    return board.Read(kScreen);
  }

  TestBoard board;
};

// With the lucky call L, the run that counts L - 1 writes the screen at its
// pause's end, under the record's lock and only while the count is still
// L - 1; the run that counts L removes it. However the two overlap, no screen
// is up once both have ended, and calls that only count are not held up by
// the pause.
TEST_F(BusyBoardTest, NoScreenOutlivesTheLuckyCallHoweverItOverlapsTheWriter) {
  enum class Overlap { kLuckyCallInThePause, kKeyEndsThePauseFirst, kBothAtOnce };
  struct Case {
    const char* name;
    Overlap overlap;
  };
  const Case cases[] = {{"the lucky call comes in the pause", Overlap::kLuckyCallInThePause},
                        {"a key ends the pause first", Overlap::kKeyEndsThePauseFirst},
                        {"both calls at once", Overlap::kBothAtOnce}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(98, 100);
    std::filesystem::remove(board / kScreen);
    if (c.overlap == Overlap::kBothAtOnce) {
      PtySession first(board.OnTerminal());
      PtySession second(board.OnTerminal());
      // Both counted, the lucky call in the writer's pause: a key ends it.
      auto shows_message = [](const PtySession& s) {
        return s.RowText(10).find(kWinningMessage) != std::string::npos;
      };
      ASSERT_TRUE(WaitUntil(
          [&] {
            return board.TotalCalls() == 100 && (shows_message(first) || shows_message(second));
          },
          "both calls counted and the writer's message", {},
          [&] {
            first.Pump(milliseconds(1));
            second.Pump(milliseconds(1));
          }));
      (shows_message(first) ? first : second).Send("x");
      ASSERT_TRUE(first.WaitForExit());
      ASSERT_TRUE(second.WaitForExit());
      EXPECT_EQ(first.ExitStatus(), 0);
      EXPECT_EQ(second.ExitStatus(), 0);
      bool first_wrote = first.RowText(10).find(kWinningMessage) != std::string::npos;
      bool second_wrote = second.RowText(10).find(kWinningMessage) != std::string::npos;
      EXPECT_NE(first_wrote, second_wrote);
      EXPECT_EQ(board.TotalCalls(), 100);
      EXPECT_FALSE(board.Exists(kScreen));
      continue;
    }
    PtySession writer(board.OnTerminal());
    ASSERT_TRUE(writer.WaitForText(10, 15, kWinningMessage));
    Clock::time_point shown = Clock::now();
    if (c.overlap == Overlap::kKeyEndsThePauseFirst) {
      writer.Send("x");
      ASSERT_TRUE(writer.WaitForExit());
      EXPECT_EQ(board.Read(kScreen).size(), 1719u);
    }
    PtySession lucky(board.OnTerminal());
    ASSERT_TRUE(lucky.WaitForExit());
    EXPECT_EQ(board.TotalCalls(), 100);
    // A call that only counts goes through while the writer pauses.
    Clock::time_point started = Clock::now();
    PtySession ordinary(board.OnTerminal());
    ASSERT_TRUE(ordinary.WaitForExit());
    Clock::duration ordinary_took = Clock::now() - started;
    EXPECT_LT(ordinary_took, milliseconds(1000));
    EXPECT_EQ(board.TotalCalls(), 101);
    if (c.overlap == Overlap::kLuckyCallInThePause) writer.Send("x");  // as the caller would
    ASSERT_TRUE(writer.WaitForExit());
    Clock::duration writer_took = Clock::now() - shown;
    EXPECT_EQ(writer.ExitStatus(), 0);
    EXPECT_EQ(lucky.ExitStatus(), 0);
    // The lucky call found the screen to delete, or found none yet, as DOS says.
    EXPECT_EQ(lucky.RowText(1).substr(0, 14), c.overlap == Overlap::kKeyEndsThePauseFirst
                                                  ? std::string(14, ' ')
                                                  : "File not found");
    EXPECT_EQ(writer.RowText(3), std::string(80, ' '));  // no error
    EXPECT_FALSE(board.Exists(kScreen));
    EXPECT_EQ(board.Names(), (std::vector<std::string>{"bbs", "events.log", "work"}));
    using std::chrono::duration_cast;
    std::cout << c.name << ": an ordinary call took "
              << duration_cast<milliseconds>(ordinary_took).count() << " ms; the writer ended "
              << duration_cast<milliseconds>(writer_took).count() << " ms after the message\n";
  }
}

// Another line's caller may be shown the screen at any moment: it finds the
// old screen or the new one, whole, never an empty or a partial file.
TEST_F(BusyBoardTest, ACallerReadingDuringRewritesSeesAWholeScreen) {
  // The two screens the rewrites alternate between.
  std::string screens[2];
  for (int i = 0; i < 2; ++i) {
    WriteRecord(98, 100, i == 0 ? "Screen A" : "Screen B");
    PlainRun run = RunWithoutTerminal(board.Plain("x"));
    ASSERT_EQ(run.exit_status, 0);
    screens[i] = board.Read(kScreen);
    ASSERT_EQ(screens[i].size(), 1719u);
  }
  ASSERT_NE(screens[0], screens[1]);

  std::atomic<bool> done = false;
  int reads = 0, whole = 0, empty = 0, other = 0;
  std::thread reader([&] {
    const std::filesystem::path path = board / kScreen;
    while (!done) {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        ++other;  // missing for a moment: as bad as empty to a caller
        continue;
      }
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++reads;
      if (bytes == screens[0] || bytes == screens[1]) {
        ++whole;
      } else if (bytes.empty()) {
        ++empty;
      } else {
        ++other;
      }
    }
  });
  constexpr int kRewrites = 30;
  for (int i = 0; i < kRewrites; ++i) {
    WriteRecord(98, 100, i % 2 == 0 ? "Screen A" : "Screen B");
    EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
  }
  done = true;
  reader.join();
  std::cout << kRewrites << " rewrites: " << reads << " reads, " << whole << " whole, " << empty
            << " empty, " << other << " missing or partial\n";
  EXPECT_GT(reads, kRewrites);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(board.Read(kScreen), screens[1]);
}

// A run killed at any moment of writing leaves the old screen or the new
// one, whole; the next writer is not tripped by what a killed one left.
TEST_F(BusyBoardTest, AKillDuringTheWriteLeavesTheOldScreenOrTheNew) {
  const std::string old_screen = "the old hello screen\r\n";
  const std::string output = (board / "output").string();
  // Starts a writer whose pause a key ends at once, and returns when it has
  // shown its message: the screen is written from there to its end.
  auto start_writer = [&] {
    pid_t pid = StartWithoutTerminal(board.Plain("x", {"ASAN_OPTIONS=detect_leaks=0"}), output);
    for (Clock::time_point deadline = Clock::now() + milliseconds(5000);
         std::filesystem::file_size(output) == 0 && Clock::now() < deadline;) {
    }
    return pid;
  };
  WriteRecord(98, 100);
  pid_t pid = start_writer();
  Clock::time_point shown = Clock::now();
  ASSERT_EQ(WaitForRun(pid), 0);
  const Clock::duration writing = Clock::now() - shown;
  const std::string new_screen = board.Read(kScreen);
  ASSERT_EQ(new_screen.size(), 1719u);

  using std::chrono::microseconds;
  std::mt19937 random(20260113);
  std::uniform_int_distribution<long long> pick(
      0, std::chrono::duration_cast<microseconds>(writing).count());
  constexpr int kKills = 80;
  int old_left = 0, new_left = 0, finished = 0;
  for (int i = 0; i < kKills; ++i) {
    board.Write(kScreen, old_screen);
    WriteRecord(98, 100);
    auto delay = microseconds(pick(random));
    SCOPED_TRACE("killed " + std::to_string(delay.count()) + " us after the message");
    pid = start_writer();
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    if (WaitForRun(pid) == 0) ++finished;
    std::string left = board.Read(kScreen);
    if (left == old_screen) {
      ++old_left;
    } else {
      EXPECT_EQ(left, new_screen);
      ++new_left;
    }
  }
  int strays = 0;
  for (const std::string& name : [&] {
         std::vector<std::string> names;
         for (const auto& entry : std::filesystem::directory_iterator(board / "bbs/disp"))
           names.push_back(entry.path().filename().string());
         return names;
       }())
    if (name != "HELLO1.BBS") ++strays;
  std::cout << kKills << " kill -9s: " << old_left << " left the old screen, " << new_left
            << " the new one (" << finished << " of them had finished), " << strays
            << " stray temporary files\n";
  // What a killed writer left does not stop the next one.
  WriteRecord(98, 100);
  EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
  EXPECT_EQ(board.Read(kScreen), new_screen);
}

// A lock another process holds: a run waits for it at most the limit. The
// writer waits for it again after its pause, to decide under it.
TEST_F(BusyBoardTest, ALockNotGrantedWithinTheLimitIsAFailure) {
  struct Case {
    const char* name;
    int32_t total_calls;  // before the run; the lucky call is 100
    bool in_the_pause;    // taken once the writer shows its message
    int32_t total_after;
  };
  const Case cases[] = {
      {"an ordinary call", 41, false, 41},
      {"the lucky call", 99, false, 99},
      {"the writer after its pause", 98, true, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(c.total_calls, 100);
    board.Write(kScreen, "the screen");
    std::optional<HeldLock> lock;
    if (!c.in_the_pause) lock.emplace(board.RecordFile(), 0, kRecordLockLength);
    Clock::time_point start = Clock::now();
    PtySession s(board.OnTerminal({"VELLAMORINTH_LOCK_SECONDS=1"}));
    if (c.in_the_pause) {
      ASSERT_TRUE(s.WaitForText(10, 15, kWinningMessage));
      lock.emplace(board.RecordFile(), 0, kRecordLockLength);
      start = Clock::now();
      s.Send("x");
    }
    ASSERT_TRUE(s.WaitForExit(milliseconds(5000)));
    Clock::duration took = Clock::now() - start;
    lock.reset();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.RowText(3).substr(4, 35), "Unexpected Error.... contact author");
    EXPECT_GE(took, milliseconds(950));
    EXPECT_LT(took, milliseconds(2500));
    EXPECT_EQ(board.TotalCalls(), c.total_after);
    EXPECT_EQ(board.Read(kScreen), "the screen");
    std::cout << "lock held elsewhere for " << c.name << ", limit 1 s: ended after "
              << std::chrono::duration_cast<milliseconds>(took).count() << " ms\n";
  }
}

// What /proc tells of a process: the rest of the line of `file` that starts
// with `key`.
std::string ProcField(pid_t pid, const std::string& file, std::string_view key = "") {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key)) return line.substr(key.size());
  }
  return "";
}

// A run that finds the record locked sleeps in the kernel's own wait
// (fcntl F_SETLKW), which hands it the lock as it is let go: it does not
// wake meanwhile, as a poll that asks again every few milliseconds would.
TEST_F(BusyBoardTest, AWaiterSleepsInTheKernelUntilTheLockIsLetGo) {
  WriteRecord(41, 100);
  HeldLock lock(board.RecordFile(), 0, kRecordLockLength);
  PtySession s(board.OnTerminal());
  auto in_setlkw = [&] {
    std::istringstream call(ProcField(s.pid(), "syscall"));
    std::string number, fd, command;
    call >> number >> fd >> command;
    return number == std::to_string(SYS_fcntl) && command == "0x" + std::to_string(F_SETLKW);
  };
  ASSERT_TRUE(PumpUntil(s, in_setlkw)) << ProcField(s.pid(), "syscall");
  auto wakes = [&] { return std::stol(ProcField(s.pid(), "status", "voluntary_ctxt_switches:")); };
  long before = wakes();
  s.Pump(milliseconds(300));
  EXPECT_TRUE(in_setlkw());
  EXPECT_LE(wakes() - before, 1);
  EXPECT_EQ(board.TotalCalls(), 41);
  lock.Release();
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_EQ(board.TotalCalls(), 42);
}

// Once the count is saved, an output that fails does not lose the prize:
// the screen is still written (or removed), and at once.
TEST_F(BusyBoardTest, TheScreenFollowsTheCountWhenTheOutputFails) {
  struct Case {
    const char* name;
    int32_t total_calls;  // before the run; the lucky call is 100
    bool closed_pipe;     // else a full device
  };
  const Case cases[] = {{"writer, closed pipe", 98, true},
                        {"writer, full device", 98, false},
                        {"removal, closed pipe", 99, true},
                        {"removal, full device", 99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(c.total_calls, 100);
    if (c.total_calls == 99) board.Write(kScreen, WinningScreenBytes(Record(99)));
    PlainRunOptions options = board.Plain();
    if (c.closed_pipe) {
      options.output_closed = true;
    } else {
      options.program = "/bin/sh";
      options.args = {"-c", std::string("exec \"$0\" >/dev/full"), VELLA_BINARY};
    }
    std::filesystem::remove(board / "events.log");
    Clock::time_point start = Clock::now();
    PlainRun run = RunWithoutTerminal(options);
    EXPECT_LT(Clock::now() - start, milliseconds(2000));  // the pause is 3 s
    EXPECT_EQ(run.exit_status, 0);
    // The message, the report and the end all fail alike: said once.
    std::string log = board.Read("events.log");
    size_t failure = log.find("failure: cannot write to the screen");
    EXPECT_NE(failure, std::string::npos) << log;
    EXPECT_EQ(log.find("failure:", failure + 1), std::string::npos) << log;
    EXPECT_EQ(board.TotalCalls(), c.total_calls + 1);
    if (c.total_calls == 98) {
      EXPECT_EQ(board.Read(kScreen).size(), 1719u);
    } else {
      EXPECT_FALSE(board.Exists(kScreen));
    }
  }
}

// The screen write fails once in the pause (a launcher's non-blocking pipe,
// full for a moment) and the output then recovers: the screen is written,
// and the failure is still reported, on the screen and in the log, once.
TEST_F(BusyBoardTest, AnOutputThatFailsOnceInThePauseIsStillReported) {
  WriteRecord(98, 100);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);  // shared with the run
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  int keys[2];  // no key comes, and the keyboard stays open
  ASSERT_EQ(pipe(keys), 0);
  fcntl(keys[1], F_SETFD, FD_CLOEXEC);
  PlainRunOptions options = board.Plain();
  options.program = "/bin/sh";
  const std::string in = std::to_string(keys[0]), out = std::to_string(ends[1]);
  options.args = {"-c", "exec \"$0\" <&" + in + " >&" + out + " " + in + "<&- " + out + ">&-",
                  VELLA_BINARY};
  pid_t pid = StartWithoutTerminal(options);
  std::string output;
  char buffer[65536];
  while (output.find(kWinningMessage) == std::string::npos) {
    ssize_t n = read(ends[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    output.append(buffer, static_cast<size_t>(n));
  }
  {
    // The writer, once its pause has failed, waits here for the record.
    HeldLock lock(board.RecordFile(), 0, kRecordLockLength);
    std::string fill(4096, 'f');
    while (write(ends[1], fill.data(), fill.size()) > 0) {
    }
    kill(pid, SIGWINCH);  // a redraw: the write that fails
    ASSERT_TRUE(WaitUntilBlocked(pid, WaitingForLock, "waiting for the record after its pause"));
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    while (read(ends[0], buffer, sizeof buffer) > 0) {
    }
    fcntl(ends[0], F_SETFL, 0);
  }
  close(ends[1]);
  close(keys[0]);
  output.clear();
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  close(keys[1]);
  EXPECT_EQ(WaitForRun(pid), 0);
  EXPECT_EQ(board.TotalCalls(), 99);
  EXPECT_EQ(board.Read(kScreen).size(), 1719u);
  EXPECT_NE(output.find("Unexpected"), std::string::npos) << output;
  std::string log = board.Read("events.log");
  size_t failure = log.find("failure: cannot write to the screen");
  EXPECT_NE(failure, std::string::npos) << log;
  EXPECT_EQ(log.find("failure:", failure + 1), std::string::npos) << log;
}

// The writer is held up in its pause, stopped or blocked on a caller's
// terminal that does not read, while the lucky call counts and removes: when
// it goes on, it writes nothing.
TEST_F(BusyBoardTest, AWriterHeldPastTheLuckyCallWritesNothing) {
  for (bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "stopped in its pause" : "its terminal does not read");
    WriteRecord(98);
    std::filesystem::remove(board / "events.log");
    if (stopped) {
      PtySession writer(board.OnTerminal());
      ASSERT_TRUE(writer.WaitForText(10, 15, kWinningMessage));
      writer.Signal(SIGSTOP);
      ASSERT_TRUE(writer.WaitUntilStopped());
      PtySession lucky(board.OnTerminal());
      ASSERT_TRUE(lucky.WaitForExit());
      EXPECT_EQ(lucky.RowText(1).substr(0, 14), "File not found");
      writer.Signal(SIGCONT);
      writer.Send("x");
      ASSERT_TRUE(writer.WaitForExit());
      EXPECT_EQ(writer.ExitStatus(), 0);
    } else {
      // A full FIFO that nobody reads stands for the caller's terminal.
      const std::string fifo = (board / "terminal").string();
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      std::string fill(4096, 'f');
      while (write(reader, fill.data(), fill.size()) > 0) {
      }
      // A key is waiting: once the terminal takes the message, the pause ends.
      pid_t writer = StartWithoutTerminal(board.Plain("x"), fifo);
      ASSERT_TRUE(WaitUntil([&] { return board.TotalCalls() == 99; }, "the writer's count"));
      ASSERT_TRUE(WaitUntilBlocked(writer, WaitingToWrite, "held by its terminal"));
      EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
      EXPECT_EQ(board.TotalCalls(), 100);
      // The terminal reads again: everything the writer still has to say.
      std::atomic<bool> ended = false;
      std::thread drain([&] {
        char buffer[4096];
        pollfd readable{.fd = reader, .events = POLLIN, .revents = 0};
        while (!ended) {
          if (poll(&readable, 1, 10) > 0) (void)!read(reader, buffer, sizeof buffer);
        }
      });
      EXPECT_EQ(WaitForRun(writer), 0);
      ended = true;
      drain.join();
      close(reader);
      std::filesystem::remove(fifo);
    }
    EXPECT_FALSE(board.Exists(kScreen));
    EXPECT_NE(
        board.Log().find("call 99: winning screen not written: the record has counted call 100"),
        std::string::npos)
        << board.Log();
  }
}

// Whatever stopped the lucky call's removal, the next counted call removes
// the screen, but only within the few calls after the lucky one, and only a
// file that holds exactly the winning screen of the record.
TEST_F(BusyBoardTest, AScreenLeftUpIsRemovedByTheNextCall) {
  const std::string screen = Screen();
  ASSERT_EQ(screen.size(), 1719u);

  // Killed after counting, while its interpreter runs.
  board.Write("interp", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\nexec sleep 60\n");
  std::filesystem::permissions(board / "interp", std::filesystem::perms::owner_all);
  pid_t lucky = StartWithoutTerminal(board.Plain("", {"COMSPEC=" + (board / "interp").string()}));
  ASSERT_TRUE(WaitForFile(board / "started"));
  kill(-lucky, SIGKILL);  // the run and its interpreter
  WaitForRun(lucky);
  EXPECT_EQ(board.TotalCalls(), 100);
  EXPECT_EQ(board.Read(kScreen), screen);
  EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
  EXPECT_FALSE(board.Exists(kScreen));
  EXPECT_NE(board.Log().find("call 101: winning screen left up after the lucky call removed"),
            std::string::npos);

  // A removal that fails once: the display directory cannot be changed.
  WriteRecord(99);
  board.Write(kScreen, screen);
  board.MakeImmutable("bbs/disp");
  PtySession refused(board.OnTerminal());
  ASSERT_TRUE(refused.WaitForExit());
  EXPECT_EQ(refused.RowText(1).substr(0, 13), "Access denied");
  EXPECT_NE(
      board.Log().find("call 100: winning screen removal (del C:\\BBS\\DISP\\HELLO1.BBS): Access "
                       "denied (Operation not permitted)"),
      std::string::npos)
      << board.Log();
  // What the directory allows: the screen emptied, so no later caller wins.
  EXPECT_NE(
      board.Log().find("call 100: winning screen: cannot remove " + (board / kScreen).string() +
                       ": Operation not permitted; emptied it in place, as its directory "
                       "allows"),
      std::string::npos)
      << board.Log();
  EXPECT_EQ(board.Read(kScreen), "");
  std::filesystem::remove(board / "events.log");
  PtySession still_refused(board.OnTerminal());
  ASSERT_TRUE(still_refused.WaitForExit());
  EXPECT_EQ(still_refused.RowText(1), std::string(80, ' '));  // the caller is not told
  EXPECT_FALSE(board.Exists("events.log")) << board.Log();    // nothing more to do
  board.MakeMutable("bbs/disp");
  EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
  EXPECT_EQ(board.TotalCalls(), 102);
  EXPECT_FALSE(board.Exists(kScreen));

  struct Case {
    const char* name;
    int32_t total_calls;  // before the run
    std::string file;
    bool removed;
  };
  const Case cases[] = {
      {"the sysop's own hello screen", 101, "my own hello\r\n", false},
      {"a screen one byte longer", 101, screen + " ", false},
      {"the winning screen, 20 calls after", 119, screen, true},
      {"the winning screen, 21 calls after", 120, screen, false},
      {"the winning screen, long before", 41, screen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(c.total_calls);
    board.Write(kScreen, c.file);
    EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
    EXPECT_EQ(board.Exists(kScreen), !c.removed);
  }
}

// The writer decides under the record's lock, once its pause is over: the
// test holds the lock as the lucky call would while it counts.
TEST_F(BusyBoardTest, TheWriterDecidesUnderTheRecordsLockAfterItsPause) {
  for (bool lucky_counts : {true, false}) {
    SCOPED_TRACE(lucky_counts ? "the lucky call counts meanwhile" : "nothing counts meanwhile");
    WriteRecord(98);
    std::filesystem::remove(board / kScreen);
    PtySession writer(board.OnTerminal());
    ASSERT_TRUE(writer.WaitForText(10, 15, kWinningMessage));
    {
      HeldLock lock(board.RecordFile(), 0, kRecordLockLength);
      if (lucky_counts) {
        std::string record = RecordFileBytes(Record(100));
        lock.Write(0, record);
      }
      writer.Send("x");
      ASSERT_TRUE(WaitUntilBlocked(writer, WaitingForLock, "waiting for the record"));
      EXPECT_EQ(writer.ExitStatus(), -1);
      EXPECT_FALSE(board.Exists(kScreen));
    }
    ASSERT_TRUE(writer.WaitForExit());
    EXPECT_EQ(writer.ExitStatus(), 0);
    EXPECT_EQ(board.Exists(kScreen), !lucky_counts);
  }
}

// The lucky call waits for the record while the writer writes (the test
// holds the lock for it); a signal then ends it uncounted, and the call after
// it is the lucky one, which removes the screen.
TEST_F(BusyBoardTest, ASignalWhileTheLuckyCallWaitsLeavesTheRemovalToTheNextCall) {
  const std::string screen = Screen();
  std::optional<HeldLock> lock;
  lock.emplace(board.RecordFile(), 0, kRecordLockLength);
  PtySession lucky(board.OnTerminal());
  ASSERT_TRUE(WaitUntilBlocked(lucky, WaitingForLock, "waiting for the record"));
  ASSERT_EQ(lucky.ExitStatus(), -1);
  lucky.Signal(SIGTERM);
  ASSERT_TRUE(lucky.WaitForExit());
  lock.reset();
  EXPECT_EQ(lucky.ExitStatus(), 128 + SIGTERM);
  EXPECT_EQ(board.TotalCalls(), 99);
  EXPECT_EQ(RunWithoutTerminal(board.Plain("x")).exit_status, 0);
  EXPECT_EQ(board.TotalCalls(), 100);
  EXPECT_FALSE(board.Exists(kScreen));
}

}  // namespace
}  // namespace vella::testing
