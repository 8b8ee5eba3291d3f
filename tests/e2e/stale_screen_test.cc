// No winning screen outlives its lucky call: a writer held up past it writes
// nothing, and a screen whose removal failed or was killed is removed by the
// next counted call. Real runs, real files, real signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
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

class StaleScreenTest : public ::testing::Test {
 protected:
  StaleScreenTest() {
    board.MakeDirectory("work");
    board.MakeDirectory("bbs/disp");
  }

  ConfigRecord Record(int32_t total_calls, int32_t lucky_call = 100) const {
    ConfigRecord record;
    record.DisplayDir = "C:\\BBS\\DISP";
    record.HelloName = "HELLO1";
    record.TotalCalls = total_calls;
    record.LuckyCall = lucky_call;
    record.BottomLines[0] = "Well done";
    return record;
  }
  void WriteRecord(int32_t total_calls, int32_t lucky_call = 100) {
    board.Write(RecordPath("work"), RecordFileBytes(Record(total_calls, lucky_call)));
  }
  int32_t TotalCalls() const { return RecordInFile(board.Read(RecordPath("work"))).TotalCalls; }
  std::string Log() const { return board.Exists("events.log") ? board.Read("events.log") : ""; }

  std::vector<std::string> Env(std::vector<std::string> extra = {}) const {
    extra.push_back("VELLAMORINTH_DRIVE_C=" + board.path());
    extra.push_back("VELLAMORINTH_LOG=" + (board / "events.log").string());
    return extra;
  }
  SessionOptions OnTerminal(std::vector<std::string> extra_env = {}) const {
    return {.cwd = board / "work", .env = Env(std::move(extra_env)), .clean_env = true};
  }
  PlainRunOptions Plain(std::string input = "x", std::vector<std::string> extra_env = {}) const {
    return {.cwd = board / "work",
            .env = Env(std::move(extra_env)),
            .clean_env = true,
            .input = std::move(input)};
  }
  // The winning screen as a writing run writes it for the record at `total_calls` = 99.
  std::string Screen() {
    WriteRecord(98);
    EXPECT_EQ(RunWithoutTerminal(Plain()).exit_status, 0);
    return board.Read(kScreen);
  }

  TempDir board;
};

// The writer is held up in its pause, stopped or blocked on a caller's
// terminal that does not read, while the lucky call counts and removes: when
// it goes on, it writes nothing.
TEST_F(StaleScreenTest, AWriterHeldPastTheLuckyCallWritesNothing) {
  for (bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "stopped in its pause" : "its terminal does not read");
    WriteRecord(98);
    std::filesystem::remove(board / "events.log");
    if (stopped) {
      PtySession writer(OnTerminal());
      ASSERT_TRUE(writer.WaitForText(10, 15, kMessage));
      writer.Signal(SIGSTOP);
      ASSERT_TRUE(writer.WaitUntilStopped());
      PtySession lucky(OnTerminal());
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
      pid_t writer = StartWithoutTerminal(Plain(""), fifo);
      for (Clock::time_point end = Clock::now() + kPatience;
           TotalCalls() != 99 && Clock::now() < end;)
        usleep(1000);
      ASSERT_EQ(TotalCalls(), 99);
      EXPECT_EQ(RunWithoutTerminal(Plain()).exit_status, 0);
      EXPECT_EQ(TotalCalls(), 100);
      // The terminal reads again: everything the writer still has to say.
      std::atomic<bool> ended = false;
      std::thread drain([&] {
        char buffer[4096];
        while (!ended) {
          if (read(reader, buffer, sizeof buffer) <= 0) usleep(1000);
        }
      });
      EXPECT_EQ(WaitForRun(writer), 0);
      ended = true;
      drain.join();
      close(reader);
      std::filesystem::remove(fifo);
    }
    EXPECT_FALSE(board.Exists(kScreen));
    EXPECT_NE(Log().find("call 99: winning screen not written: the record has counted call 100"),
              std::string::npos)
        << Log();
  }
}

// Whatever stopped the lucky call's removal, the next counted call removes
// the screen, but only within the few calls after the lucky one, and only a
// file that holds exactly the winning screen of the record.
TEST_F(StaleScreenTest, AScreenLeftUpIsRemovedByTheNextCall) {
  const std::string screen = Screen();
  ASSERT_EQ(screen.size(), 1719u);

  // Killed after counting, while its interpreter runs.
  board.Write("interp", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\nexec sleep 60\n");
  std::filesystem::permissions(board / "interp", std::filesystem::perms::owner_all);
  pid_t lucky = StartWithoutTerminal(Plain("", {"COMSPEC=" + (board / "interp").string()}));
  for (Clock::time_point end = Clock::now() + kPatience;
       !board.Exists("started") && Clock::now() < end;)
    usleep(1000);
  ASSERT_TRUE(board.Exists("started"));
  kill(-lucky, SIGKILL);  // the run and its interpreter
  WaitForRun(lucky);
  EXPECT_EQ(TotalCalls(), 100);
  EXPECT_EQ(board.Read(kScreen), screen);
  EXPECT_EQ(RunWithoutTerminal(Plain()).exit_status, 0);
  EXPECT_FALSE(board.Exists(kScreen));
  EXPECT_NE(Log().find("call 101: winning screen left up after the lucky call removed"),
            std::string::npos);

  // A removal that fails once: the display directory cannot be changed.
  WriteRecord(99);
  board.Write(kScreen, screen);
  board.MakeImmutable("bbs/disp");
  PtySession refused(OnTerminal());
  ASSERT_TRUE(refused.WaitForExit());
  EXPECT_EQ(refused.RowText(1).substr(0, 13), "Access denied");
  EXPECT_NE(Log().find("call 100: winning screen removal (del C:\\BBS\\DISP\\HELLO1.BBS): Access "
                       "denied (Operation not permitted)"),
            std::string::npos)
      << Log();
  PtySession still_refused(OnTerminal());
  ASSERT_TRUE(still_refused.WaitForExit());
  EXPECT_EQ(still_refused.RowText(1), std::string(80, ' '));  // the caller is not told
  EXPECT_NE(Log().find("call 101: winning screen left up after the lucky call: cannot remove"),
            std::string::npos);
  board.MakeMutable("bbs/disp");
  EXPECT_EQ(RunWithoutTerminal(Plain()).exit_status, 0);
  EXPECT_EQ(TotalCalls(), 102);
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
    EXPECT_EQ(RunWithoutTerminal(Plain()).exit_status, 0);
    EXPECT_EQ(board.Exists(kScreen), !c.removed);
  }
}

// The writer decides under the record's lock, once its pause is over: the
// test holds the lock as the lucky call would while it counts.
TEST_F(StaleScreenTest, TheWriterDecidesUnderTheRecordsLockAfterItsPause) {
  for (bool lucky_counts : {true, false}) {
    SCOPED_TRACE(lucky_counts ? "the lucky call counts meanwhile" : "nothing counts meanwhile");
    WriteRecord(98);
    std::filesystem::remove(board / kScreen);
    PtySession writer(OnTerminal());
    ASSERT_TRUE(writer.WaitForText(10, 15, kMessage));
    {
      HeldLock lock(board / RecordPath("work"), 0, static_cast<off_t>(kRecordSize));
      if (lucky_counts) {
        std::string record = RecordFileBytes(Record(100));
        lock.Write(0, record);
      }
      writer.Send("x");
      writer.Pump(milliseconds(300));
      EXPECT_EQ(writer.ExitStatus(), -1);  // waiting for the lock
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
TEST_F(StaleScreenTest, ASignalWhileTheLuckyCallWaitsLeavesTheRemovalToTheNextCall) {
  const std::string screen = Screen();
  std::optional<HeldLock> lock;
  lock.emplace(board / RecordPath("work"), 0, static_cast<off_t>(kRecordSize));
  PtySession lucky(OnTerminal());
  lucky.Pump(milliseconds(300));
  ASSERT_EQ(lucky.ExitStatus(), -1);
  lucky.Signal(SIGTERM);
  ASSERT_TRUE(lucky.WaitForExit());
  lock.reset();
  EXPECT_EQ(lucky.ExitStatus(), 128 + SIGTERM);
  EXPECT_EQ(TotalCalls(), 99);
  EXPECT_EQ(RunWithoutTerminal(Plain()).exit_status, 0);
  EXPECT_EQ(TotalCalls(), 100);
  EXPECT_FALSE(board.Exists(kScreen));
}

}  // namespace
}  // namespace vella::testing
