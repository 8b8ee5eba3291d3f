// The winning screen on a board with several lines: calls that overlap, a
// caller reading the screen while it is rewritten, runs killed while they
// write it, and runs that wait for a lock another process holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kMessage[] = "MAKING THE WINNING SCREEN FOR THE NEXT CALLER";
constexpr char kScreen[] = "bbs/disp/HELLO1.BBS";

class BusyBoardTest : public ::testing::Test {
 protected:
  BusyBoardTest() {
    board.MakeDirectory("work");
    board.MakeDirectory("bbs/disp");
  }

  void WriteRecord(int32_t total_calls, int32_t lucky_call, std::string_view bottom = "Well done") {
    ConfigRecord record;
    record.DisplayDir = "C:\\BBS\\DISP";
    record.HelloName = "HELLO1";
    record.TotalCalls = total_calls;
    record.LuckyCall = lucky_call;
    record.BottomLines[0] = bottom;
    board.Write(RecordPath("work"), RecordFileBytes(record));
  }
  int32_t TotalCalls() const { return RecordInFile(board.Read(RecordPath("work"))).TotalCalls; }

  std::vector<std::string> Env(std::vector<std::string> extra = {}) const {
    extra.push_back("VELLAMORINTH_DRIVE_C=" + board.path());
    return extra;
  }
  SessionOptions OnTerminal(std::vector<std::string> extra_env = {}) const {
    return {.cwd = board / "work", .env = Env(std::move(extra_env)), .clean_env = true};
  }
  PlainRunOptions Plain(std::string input = "", std::vector<std::string> extra_env = {}) const {
    return {.cwd = board / "work",
            .env = Env(std::move(extra_env)),
            .clean_env = true,
            .input = std::move(input)};
  }

  TempDir board;
};

// With the lucky call L, the run that counts L - 1 writes the screen during
// its pause's end, and the run that counts L removes it. However the two
// overlap, the screen is written first and removed afterwards, and calls
// that only count are not held up by the pause.
TEST_F(BusyBoardTest, TheLuckyCallRemovesTheScreenHoweverItOverlapsTheWriter) {
  enum class Overlap { kLuckyCallInThePause, kKeyEndsThePauseWhileItWaits, kBothAtOnce };
  struct Case {
    const char* name;
    Overlap overlap;
  };
  const Case cases[] = {
      {"the lucky call comes in the pause", Overlap::kLuckyCallInThePause},
      {"a key ends the pause while it waits", Overlap::kKeyEndsThePauseWhileItWaits},
      {"both calls at once", Overlap::kBothAtOnce}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(98, 100);
    std::filesystem::remove(board / kScreen);
    if (c.overlap == Overlap::kBothAtOnce) {
      PtySession first(OnTerminal());
      PtySession second(OnTerminal());
      ASSERT_TRUE(first.WaitForExit());
      ASSERT_TRUE(second.WaitForExit());
      EXPECT_EQ(first.ExitStatus(), 0);
      EXPECT_EQ(second.ExitStatus(), 0);
      bool first_wrote = first.RowText(10).find(kMessage) != std::string::npos;
      bool second_wrote = second.RowText(10).find(kMessage) != std::string::npos;
      EXPECT_NE(first_wrote, second_wrote);
      // The lucky one found the screen to delete.
      EXPECT_EQ((first_wrote ? second : first).RowText(1), std::string(80, ' '));
      EXPECT_EQ(TotalCalls(), 100);
      EXPECT_FALSE(board.Exists(kScreen));
      continue;
    }
    PtySession writer(OnTerminal());
    ASSERT_TRUE(writer.WaitForText(10, 15, kMessage));
    Clock::time_point shown = Clock::now();
    PtySession lucky(OnTerminal());
    ASSERT_TRUE(PumpUntil(lucky, [&] { return TotalCalls() == 100; }));
    // A call that only counts goes through while the writer pauses.
    Clock::time_point started = Clock::now();
    PtySession ordinary(OnTerminal());
    ASSERT_TRUE(ordinary.WaitForExit());
    Clock::duration ordinary_took = Clock::now() - started;
    EXPECT_LT(ordinary_took, milliseconds(1000));
    EXPECT_EQ(TotalCalls(), 101);
    lucky.Pump(milliseconds(200));
    EXPECT_EQ(lucky.ExitStatus(), -1);  // waiting for the writer
    EXPECT_FALSE(board.Exists(kScreen));
    if (c.overlap == Overlap::kKeyEndsThePauseWhileItWaits) writer.Send("x");
    ASSERT_TRUE(writer.WaitForExit());
    Clock::duration writer_took = Clock::now() - shown;
    ASSERT_TRUE(lucky.WaitForExit());
    Clock::duration lucky_took = Clock::now() - shown;
    EXPECT_EQ(writer.ExitStatus(), 0);
    EXPECT_EQ(lucky.ExitStatus(), 0);
    EXPECT_EQ(lucky.RowText(1), std::string(80, ' '));  // no "File not found"
    EXPECT_FALSE(board.Exists(kScreen));
    EXPECT_EQ(board.Names(), (std::vector<std::string>{"bbs", "work"}));
    if (c.overlap == Overlap::kKeyEndsThePauseWhileItWaits) {
      EXPECT_LT(writer_took, milliseconds(2500));
    }
    using std::chrono::duration_cast;
    std::cout << c.name << ": an ordinary call took "
              << duration_cast<milliseconds>(ordinary_took).count() << " ms; the writer ended "
              << duration_cast<milliseconds>(writer_took).count() << " ms and the lucky call "
              << duration_cast<milliseconds>(lucky_took).count() << " ms after the message\n";
  }
}

// Another line's caller may be shown the screen at any moment: it finds the
// old screen or the new one, whole, never an empty or a partial file.
TEST_F(BusyBoardTest, ACallerReadingDuringRewritesSeesAWholeScreen) {
  // The two screens the rewrites alternate between.
  std::string screens[2];
  for (int i = 0; i < 2; ++i) {
    WriteRecord(98, 100, i == 0 ? "Screen A" : "Screen B");
    PlainRun run = RunWithoutTerminal(Plain("x"));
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
    EXPECT_EQ(RunWithoutTerminal(Plain("x")).exit_status, 0);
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
    pid_t pid = StartWithoutTerminal(Plain("x", {"ASAN_OPTIONS=detect_leaks=0"}), output);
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
  EXPECT_EQ(RunWithoutTerminal(Plain("x")).exit_status, 0);
  EXPECT_EQ(board.Read(kScreen), new_screen);
}

// A lock another process holds: a run waits for it at most the limit, and
// only the runs that need it wait at all.
TEST_F(BusyBoardTest, ALockNotGrantedWithinTheLimitIsAFailure) {
  enum class Held { kRecord, kDisplayFile };
  struct Case {
    const char* name;
    Held held;
    int32_t total_calls;  // before the run; the lucky call is 100
    bool fails;           // else the run goes through at once
    int32_t total_after;
  };
  const Case cases[] = {
      {"the record, an ordinary call", Held::kRecord, 41, true, 41},
      {"the display file, the lucky call", Held::kDisplayFile, 99, true, 100},
      {"the display file, an ordinary call", Held::kDisplayFile, 41, false, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRecord(c.total_calls, 100);
    board.Write(kScreen, "the screen");
    HeldLock lock(board / RecordPath("work"), c.held == Held::kRecord ? 0 : 496,
                  c.held == Held::kRecord ? 496 : 1);
    Clock::time_point start = Clock::now();
    PtySession s(OnTerminal({"VELLAMORINTH_LOCK_SECONDS=1"}));
    ASSERT_TRUE(s.WaitForExit(milliseconds(5000)));
    Clock::duration took = Clock::now() - start;
    lock.Release();
    EXPECT_EQ(s.ExitStatus(), 0);
    if (c.fails) {
      EXPECT_EQ(s.RowText(3).substr(4, 35), "Unexpected Error.... contact author");
      EXPECT_GE(took, milliseconds(950));
      EXPECT_LT(took, milliseconds(2500));
    } else {
      EXPECT_EQ(s.RowText(3), std::string(80, ' '));
      EXPECT_LT(took, milliseconds(900));
    }
    EXPECT_EQ(TotalCalls(), c.total_after);
    EXPECT_EQ(board.Read(kScreen), "the screen");
    std::cout << "lock on " << c.name << " held elsewhere, limit 1 s: ended after "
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
  HeldLock lock(board / RecordPath("work"), 0, 496);
  PtySession s(OnTerminal());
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
  EXPECT_EQ(TotalCalls(), 41);
  lock.Release();
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_EQ(TotalCalls(), 42);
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
    if (c.total_calls == 99) board.Write(kScreen, "the screen");
    PlainRunOptions options = Plain();
    if (c.closed_pipe) {
      options.output_closed = true;
    } else {
      options.program = "/bin/sh";
      options.args = {"-c", std::string("exec \"$0\" >/dev/full"), VELLA_BINARY};
    }
    Clock::time_point start = Clock::now();
    PlainRun run = RunWithoutTerminal(options);
    EXPECT_LT(Clock::now() - start, milliseconds(2000));  // the pause is 3 s
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(TotalCalls(), c.total_calls + 1);
    if (c.total_calls == 98) {
      EXPECT_EQ(board.Read(kScreen).size(), 1719u);
    } else {
      EXPECT_FALSE(board.Exists(kScreen));
    }
  }
}

}  // namespace
}  // namespace vella::testing
