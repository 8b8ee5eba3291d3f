// A board whose lines run on two machines, keeping the record and the display
// directory on GlusterFS: two FUSE clients of one volume, each on its own
// network, that scripts/gluster-bed sets up and names in the environment.
// Each client's runs reach the board through that client's mount point, with
// drive C: mapped there, as a machine of the board would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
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
namespace fs = std::filesystem;

// Up to thousands of runs at once: the program without the sanitizers.
constexpr char kProgram[] = VELLA_PLAIN_BINARY;
// The error report, as it reaches a file (the blanks between its words are
// cursor moves).
constexpr char kError[] = "Unexpected";
constexpr int kA = 0, kB = 1;
// The lock's limit for bursts that test that every call counts, not how
// soon: a loaded machine must not run their waits out of time.
constexpr int kPatientLock = 120;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Count(const std::string& text, std::string_view what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The runs of one burst, every one started before the first is waited for.
struct Burst {
  std::vector<int> client;  // each run's
  std::vector<pid_t> pid;
  std::vector<int> status;
  std::vector<std::string> output;
  Clock::duration took{};
};

// One row of a burst: `runs` calls at once, taking turns between the clients
// (all on A when `clients` is 1), of which the `lucky`th is the lucky call.
struct BurstCase {
  const char* name;
  int clients;
  int runs;
  int lucky;
  int lock_seconds = 0;  // each run's limit; 0: the program's own
};

class GlusterBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* a = std::getenv("VELLA_GLUSTER_A");
    const char* b = std::getenv("VELLA_GLUSTER_B");
    if (a == nullptr || b == nullptr) GTEST_SKIP() << "run under scripts/gluster-bed";
    const char* a_pid = std::getenv("VELLA_GLUSTER_A_PID");
    fuse_a_ = a_pid != nullptr ? std::atoi(a_pid) : 0;
    const char* volume = std::getenv("VELLA_GLUSTER_VOLUME");
    volume_ = volume != nullptr ? volume : "";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    board_ = {fs::path(a) / name, fs::path(b) / name};
    fs::create_directories(board_[kA] / "work");
    fs::create_directories(board_[kA] / "disp");
  }

  void WriteRecord(int32_t total_calls, int32_t lucky_call) {
    record_ = TestBoard::Record(total_calls, lucky_call);
    record_.DisplayDir = "C:\\DISP";
    record_.BottomLines[0] = "Well done";
    std::ofstream(board_[kA] / RecordPath("work"), std::ios::binary) << RecordFileBytes(record_);
  }
  // The record's bytes as `client` reads them.
  std::string RecordBytesOn(int client) const {
    return ReadWhole(board_[client] / RecordPath("work"));
  }
  int32_t TotalCallsOn(int client) const { return RecordInFile(RecordBytesOn(client)).TotalCalls; }
  // The record as it must be after `calls` counted calls: the count, and no
  // other byte, changed.
  std::string RecordAfter(int32_t calls) const {
    ConfigRecord after = record_;
    after.TotalCalls += calls;
    return RecordFileBytes(after);
  }
  std::vector<std::string> DisplayDirectoryOn(int client) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board_[client] / "disp"))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // What each client's runs logged: this machine's own event log.
  std::string LogOf(int client) const {
    return ReadWhole(local_ / ("log" + std::to_string(client)));
  }

  std::vector<std::string> Env(int client) const {
    return {"VELLAMORINTH_DRIVE_C=" + board_[client].string(),
            "VELLAMORINTH_LOG=" + (local_ / ("log" + std::to_string(client))).string()};
  }
  PlainRunOptions Plain(int client) const {
    return {
        .cwd = board_[client] / "work", .env = Env(client), .program = kProgram, .clean_env = true};
  }
  SessionOptions OnTerminal(int client) const {
    return {
        .cwd = board_[client] / "work", .env = Env(client), .program = kProgram, .clean_env = true};
  }

  // Starts `runs` runs, taking turns between the clients (all on A when
  // `clients` is 1).
  Burst Start(int clients, int runs, int lock_seconds = 0) {
    Burst burst;
    burst.status.assign(runs, -1);
    for (int i = 0; i < runs; ++i) {
      int client = clients == 2 ? i % 2 : kA;
      burst.client.push_back(client);
      burst.output.push_back((local_ / ("out" + std::to_string(i))).string());
      PlainRunOptions options = Plain(client);
      if (lock_seconds > 0)
        options.env.push_back("VELLAMORINTH_LOCK_SECONDS=" + std::to_string(lock_seconds));
      burst.pid.push_back(SpawnWithoutTerminal(options, burst.output.back()));
    }
    return burst;
  }
  void Wait(Burst& burst, Clock::time_point start) {
    for (size_t i = 0; i < burst.pid.size(); ++i) {
      burst.status[i] = WaitForRun(burst.pid[i]);
      burst.output[i] = ReadWhole(burst.output[i]);
    }
    burst.took = Clock::now() - start;
  }

  void ExpectExactBurst(const BurstCase& c);

  std::array<fs::path, 2> board_;  // the same directory, through A and through B
  pid_t fuse_a_ = 0;
  std::string volume_;
  ConfigRecord record_;
  TempDir local_;  // this machine's: the runs' output and logs
};

// Every call counted once, one caller wins, and no screen is left up, whichever
// of the two clients the calls come in on.
void GlusterBoardTest::ExpectExactBurst(const BurstCase& c) {
  constexpr int32_t kBefore = 5000;
  WriteRecord(kBefore, kBefore + c.lucky);
  for (int client : {kA, kB}) fs::remove(local_ / ("log" + std::to_string(client)));
  Clock::time_point start = Clock::now();
  Burst burst = Start(c.clients, c.runs, c.lock_seconds);
  Wait(burst, start);

  int writers = 0, failed = 0;
  for (int i = 0; i < c.runs; ++i) {
    if (burst.status[i] != 0 || burst.output[i].find(kError) != std::string::npos) ++failed;
    if (burst.output[i].find(kWinningMessage) != std::string::npos) ++writers;
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(writers, 1);
  for (int client : {kA, kB}) {
    EXPECT_EQ(TotalCallsOn(client), kBefore + c.runs) << "read on client " << client;
    EXPECT_EQ(RecordBytesOn(client), RecordAfter(c.runs)) << "read on client " << client;
    EXPECT_TRUE(DisplayDirectoryOn(client).empty()) << "on client " << client;
  }
  // The writer writes at its pause's end unless the lucky call came in the
  // pause; then the lucky call found nothing to remove, and nothing is up.
  std::string logs = LogOf(kA) + LogOf(kB);
  std::string some_of_them = logs.substr(0, 1000);
  int written = Count(logs, "winning screen written");
  EXPECT_EQ(written + Count(logs, "winning screen not written"), 1) << some_of_them;
  EXPECT_EQ(Count(logs, "winning screen removed (del"), written) << some_of_them;
  EXPECT_EQ(Count(logs, "): File not found"), 1 - written) << some_of_them;
  EXPECT_EQ(Count(logs, "failure"), 0) << some_of_them;
  std::cout << c.name << ": " << std::chrono::duration_cast<milliseconds>(burst.took).count()
            << " ms\n";
}

TEST_F(GlusterBoardTest, BurstsOverBothClientsAreExact) {
  const BurstCase cases[] = {
      {"500 calls over two clients, the lucky one amid them", 2, 500, 250, kPatientLock},
      {"1,000 calls over two clients, the lucky one the burst's second", 2, 1000, 2, kPatientLock},
      {"1,000 calls over two clients, the lucky one the last", 2, 1000, 1000, kPatientLock},
      {"500 calls on one client", 1, 500, 250, kPatientLock},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectExactBurst(c);
  }
}

// A busy board's worst minute: 2,000 calls at once, every one counted within
// the lock's own limit. A thousand lock requests waiting at the server from
// each client stall GlusterFS for seconds at a time; each machine's runs
// queue for their turn to wait there.
TEST_F(GlusterBoardTest, TwoThousandCallsAtOnceAreAllCounted) {
  ExpectExactBurst({"2,000 calls over two clients", 2, 2000, 1000});
}

// The writer on one machine and the lucky call on the other: the writer
// decides at its pause's end, reading the count the other machine wrote, and
// the lucky call removes what the other machine wrote. Calls that only count
// go through while the writer pauses.
TEST_F(GlusterBoardTest, TheWriterOnOneClientAndTheLuckyCallOnTheOtherLeaveNoScreen) {
  for (bool key_ends_the_pause : {false, true}) {
    SCOPED_TRACE(key_ends_the_pause ? "a key ends the pause before the lucky call"
                                    : "the lucky call comes in the pause");
    WriteRecord(98, 100);
    for (int client : {kA, kB}) fs::remove(local_ / ("log" + std::to_string(client)));
    PtySession writer(OnTerminal(kA));
    ASSERT_TRUE(writer.WaitForText(10, 15, kWinningMessage));
    if (key_ends_the_pause) {
      writer.Send("x");
      ASSERT_TRUE(writer.WaitForExit());
      EXPECT_EQ(ReadWhole(board_[kB] / "disp/HELLO1.BBS").size(), 1719u);
    }
    PtySession lucky(OnTerminal(kB));
    ASSERT_TRUE(lucky.WaitForExit());
    EXPECT_EQ(TotalCallsOn(kA), 100);
    PlainRun ordinary = RunWithoutTerminal(Plain(kB));
    EXPECT_EQ(ordinary.exit_status, 0);
    if (!key_ends_the_pause) {
      EXPECT_EQ(writer.ExitStatus(), -1);  // still in its pause
      writer.Send("x");                    // as the caller would
    }
    ASSERT_TRUE(writer.WaitForExit());
    EXPECT_EQ(writer.ExitStatus(), 0);
    EXPECT_EQ(lucky.ExitStatus(), 0);
    // The lucky call found the screen to delete, or none yet, as DOS says.
    EXPECT_EQ(lucky.RowText(1).substr(0, 14),
              key_ends_the_pause ? std::string(14, ' ') : "File not found");
    EXPECT_EQ(RecordBytesOn(kB), RecordAfter(3));
    for (int client : {kA, kB}) EXPECT_TRUE(DisplayDirectoryOn(client).empty());
    const char* writer_says = key_ends_the_pause
                                  ? "winning screen written"
                                  : "winning screen not written: the record has counted call";
    const char* lucky_says =
        key_ends_the_pause ? "winning screen removed (del" : "): File not found";
    EXPECT_EQ(Count(LogOf(kA), writer_says), 1) << LogOf(kA);
    EXPECT_EQ(Count(LogOf(kB), lucky_says), 1) << LogOf(kB);
  }
}

// The companion names the volume each machine reaches the board through, and
// that its client passes data straight through.
TEST_F(GlusterBoardTest, CheckNamesTheVolumeAndItsDirectIo) {
  WriteRecord(5, 100);
  for (int client : {kA, kB}) {
    SCOPED_TRACE(client == kA ? "client A" : "client B");
    PlainRunOptions options = Plain(client);
    options.program = VELLA_SYSOP_BINARY;
    options.args = {"check"};
    PlainRun check = RunWithoutTerminal(options);
    EXPECT_EQ(check.exit_status, 0) << check.output << check.errors;
    const std::string mount = board_[client].parent_path().string();
    for (const char* what : {"the record", "the display directory"})
      EXPECT_NE(check.output.find(std::string("ok: ") + what + " is on fuse.glusterfs (10.23.0.1:" +
                                  volume_ + " on " + mount + "), with direct I/O"),
                std::string::npos)
          << check.output;
  }
}

// A machine whose client dies mid-burst: its calls from then on fail, and say
// so, uncounted; the other machine's calls all count.
TEST_F(GlusterBoardTest, AClientKilledDuringABurstLosesOnlyItsOwnCalls) {
  ASSERT_GT(fuse_a_, 0) << "VELLA_GLUSTER_A_PID";
  constexpr int32_t kBefore = 1000;
  constexpr int kRuns = 800;
  WriteRecord(kBefore, 0);  // no winner in sight
  Clock::time_point start = Clock::now();
  Burst burst = Start(2, kRuns, kPatientLock);
  // Every run is the program by now (its working directory reached), and
  // some have counted.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return std::all_of(burst.pid.begin(), burst.pid.end(), [](pid_t pid) {
          std::error_code error;
          return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == kProgram ||
                 error;
        });
      },
      "every run to be the program"));
  EXPECT_TRUE(WaitUntil([&] { return TotalCallsOn(kB) >= kBefore + 100; }, "100 calls counted"));
  ASSERT_EQ(kill(fuse_a_, SIGKILL), 0);
  Wait(burst, start);

  // Which of A's runs failed, and where: from its log, by process id.
  std::map<pid_t, std::string> failures;
  std::string log = LogOf(kA);
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = log.substr(at, end - at);
    size_t open = line.find(" vellamorinth["), close = line.find("]: failure: ");
    ASSERT_NE(open, std::string::npos) << line;
    ASSERT_NE(close, std::string::npos) << line;
    failures[std::stoi(line.substr(open + 14, close - open - 14))] = line.substr(close + 12);
  }
  int counted_on_a = 0, counted_on_b = 0, failed = 0, failed_after_writing = 0;
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(burst.status[i], 0) << "run " << i;
    bool reported = burst.output[i].find(kError) != std::string::npos;
    auto failure = failures.find(burst.pid[i]);
    EXPECT_EQ(reported, failure != failures.end()) << "run " << i;
    if (burst.client[i] == kB) {
      EXPECT_FALSE(reported) << "run " << i;
      ++counted_on_b;
    } else if (!reported) {
      ++counted_on_a;
    } else {
      ++failed;
      // The count may have reached the server before the write's answer
      // or the sync was lost with the client.
      if (failure->second.starts_with("cannot write") || failure->second.starts_with("cannot put"))
        ++failed_after_writing;
    }
  }
  EXPECT_EQ(LogOf(kB), "");
  EXPECT_GT(counted_on_a, 0);
  EXPECT_GT(failed, 0);
  EXPECT_LE(failed_after_writing, 1);  // only the one holding the lock
  int32_t total = TotalCallsOn(kB);
  EXPECT_GE(total, kBefore + counted_on_a + counted_on_b);
  EXPECT_LE(total, kBefore + counted_on_a + counted_on_b + failed_after_writing);
  EXPECT_EQ(RecordBytesOn(kB), RecordAfter(total - kBefore));
  std::cout << "client A killed: " << counted_on_a << " of its calls counted, " << failed
            << " failed (" << failed_after_writing << " after writing); " << counted_on_b
            << " of B's counted, in "
            << std::chrono::duration_cast<milliseconds>(burst.took).count() << " ms\n";
}

}  // namespace
}  // namespace vella::testing
