// A board whose lines run on two machines, keeping the record and the display
// directory on a distributed file system: two FUSE clients of it, each on its
// own network, that a test bed sets up (scripts/gluster-bed, moosefs-bed,
// ceph-bed) and names in the environment, with the settings it mounted them
// with. Each client's runs reach the board through that client's mount
// point, with drive C: mapped there, as a machine of the board would. The
// tables' rows are each bed's: a test runs those of the bed it is under.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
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

#include "host/file.h"
#include "host/lock_queue.h"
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

// The bed a row is for, and the settings its clients were mounted with, as
// the bed names them (VELLA_BED, VELLA_BED_SETTINGS).
struct Bed {
  std::string_view name;
  std::string_view settings;
  bool operator==(const Bed&) const = default;
};
constexpr Bed kGluster = {"gluster-bed", "quick-read off, direct I/O"};
constexpr Bed kGlusterDefaults = {"gluster-bed", "defaults"};
constexpr Bed kMooseFs = {"moosefs-bed", "defaults"};
constexpr Bed kCephFs = {"ceph-bed", "defaults"};

// One row of a burst: `runs` calls at once, taking turns between the clients
// (all on A when `clients` is 1), of which the `lucky`th is the lucky call.
struct BurstCase {
  const char* name;
  Bed bed;
  int clients;
  int runs;
  int lucky;
  int lock_seconds = 0;  // each run's limit; 0: the program's own
};

const char* EnvOr(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : otherwise;
}

class SharedBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* a = std::getenv("VELLA_BED_A");
    const char* b = std::getenv("VELLA_BED_B");
    if (a == nullptr || b == nullptr) GTEST_SKIP() << "run under a test bed (scripts/gluster-bed)";
    bed_name_ = EnvOr("VELLA_BED", "");
    bed_settings_ = EnvOr("VELLA_BED_SETTINGS", "");
    fuse_a_ = std::atoi(EnvOr("VELLA_BED_A_PID", "0"));
    volume_ = EnvOr("VELLA_GLUSTER_VOLUME", "");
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
  // The record's bytes as `client` reads them under its lock, as a run
  // does: a read without it may be of what that client cached earlier.
  std::string RecordBytesOn(int client) const {
    std::string path = (board_[client] / RecordPath("work")).string();
    host::File file(open(path.c_str(), O_RDONLY | O_CLOEXEC), path);
    if (!file.is_open()) return "";
    host::LockRange(file, 0, kRecordSize, host::TerminationDuringLock::kEndsTheWait, "the record",
                    host::LockType::kShared);
    return file.ReadAll("the record", kRecordSize);  // a longer one is a fault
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
  // A process of the test's own that holds the record's lock through
  // `client`, waiting for it as long as it takes; -1 when it could not.
  // Killing it lets the lock go.
  pid_t HoldTheRecordOn(int client) const {
    std::string path = (board_[client] / RecordPath("work")).string();
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t holder = fork();
    if (holder == 0) {
      close(ready[0]);
      int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_len = kRecordSize;
      char byte = fd >= 0 && fcntl(fd, F_SETLKW, &lock) == 0 ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      for (;;) pause();  // until killed
    }
    close(ready[1]);
    char byte = 0;
    bool held = holder > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    if (holder > 0 && !held) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    return held ? holder : -1;
  }
  static void LetGo(pid_t holder) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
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
  Burst Start(int clients, int runs, int lock_seconds = 0, const char* program = kProgram) {
    Burst burst;
    burst.status.assign(runs, -1);
    for (int i = 0; i < runs; ++i) {
      int client = clients == 2 ? i % 2 : kA;
      burst.client.push_back(client);
      burst.output.push_back((local_ / ("out" + std::to_string(i))).string());
      PlainRunOptions options = Plain(client);
      options.program = program;
      if (lock_seconds > 0)
        options.env.push_back("VELLAMORINTH_LOCK_SECONDS=" + std::to_string(lock_seconds));
      // The C program's waiters at the server, as many as the program's.
      options.env.push_back("PLACES=" + std::to_string(host::kPlacesAtTheServer));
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
  void KillAnIdleClient();
  // The time of `runs` calls at once over both clients that write no
  // screen, of `program`; every call counted.
  Clock::duration TimeOfCalls(const char* program, int runs);
  // The rows of `cases` for this bed, each an exact burst; none skips the
  // test.
  template <size_t n>
  void ExpectExactBursts(const BurstCase (&cases)[n]) {
    bool any = false;
    for (const BurstCase& c : cases) {
      if (c.bed != bed()) continue;
      any = true;
      SCOPED_TRACE(c.name);
      ExpectExactBurst(c);
    }
    if (!any) GTEST_SKIP() << "no bursts for " << bed_name_ << " with " << bed_settings_;
  }
  Bed bed() const { return {bed_name_, bed_settings_}; }

  std::string bed_name_, bed_settings_;
  std::array<fs::path, 2> board_;  // the same directory, through A and through B
  pid_t fuse_a_ = 0;
  std::string volume_;
  ConfigRecord record_;
  TempDir local_;  // this machine's: the runs' output and logs
};

// Every call counted once, one caller wins, and no screen is left up, whichever
// of the two clients the calls come in on.
void SharedBoardTest::ExpectExactBurst(const BurstCase& c) {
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

Clock::duration SharedBoardTest::TimeOfCalls(const char* program, int runs) {
  constexpr int32_t kBefore = 5000;
  WriteRecord(kBefore, 0);  // no winner in sight
  Clock::time_point start = Clock::now();
  Burst burst = Start(2, runs, kPatientLock, program);
  Wait(burst, start);
  for (int i = 0; i < runs; ++i) EXPECT_EQ(burst.status[i], 0) << program << ", run " << i;
  EXPECT_EQ(RecordBytesOn(kB), RecordAfter(runs)) << program;
  return burst.took;
}

TEST_F(SharedBoardTest, BurstsOverBothClientsAreExact) {
  const BurstCase cases[] = {
      {"500 calls over two clients, the lucky one amid them", kGluster, 2, 500, 250, kPatientLock},
      {"1,000 calls over two clients, the lucky one the burst's second", kGluster, 2, 1000, 2,
       kPatientLock},
      {"1,000 calls over two clients, the lucky one the last", kGluster, 2, 1000, 1000,
       kPatientLock},
      {"500 calls on one client", kGluster, 1, 500, 250, kPatientLock},
      {"500 calls over two clients, the lucky one amid them", kMooseFs, 2, 500, 250, kPatientLock},
      {"1,000 calls over two clients, the lucky one the last", kMooseFs, 2, 1000, 1000,
       kPatientLock},
      {"500 calls on one client", kMooseFs, 1, 500, 250, kPatientLock},
      {"500 calls over two clients, the lucky one amid them", kCephFs, 2, 500, 250, kPatientLock},
      {"1,000 calls over two clients, the lucky one the last", kCephFs, 2, 1000, 1000,
       kPatientLock},
      {"500 calls on one client", kCephFs, 1, 500, 250, kPatientLock},
  };
  ExpectExactBursts(cases);
}

// A busy board's worst minute: 2,000 calls at once, every one counted within
// the lock's own limit. A thousand lock requests waiting at the server from
// each client stall GlusterFS for seconds at a time, and a couple of hundred
// freeze a MooseFS client; each machine's runs keep only a few of them
// waiting there. MooseFS's default cache mode kept stale pages of the record
// across opens, which lost a call or a few in every such burst.
TEST_F(SharedBoardTest, TwoThousandCallsAtOnceAreAllCounted) {
  const BurstCase cases[] = {
      {"2,000 calls over two clients", kGluster, 2, 2000, 1000},
      {"2,000 calls over two clients", kMooseFs, 2, 2000, 1000},
      {"2,000 calls over two clients", kCephFs, 2, 2000, 1000},
  };
  ExpectExactBursts(cases);
}

// 2,000 calls at once take hardly longer than those of a C program that does
// no more than the guarantees need (bench/shared_reference.c), best of three
// to five each: the lock is not left idle at a hand-over.
TEST_F(SharedBoardTest, TwoThousandCallsTakeNoLongerThanTheReference) {
  const struct {
    Bed bed;
    double bound;
  } cases[] = {{kGluster, 1.15}, {kMooseFs, 1.15}, {kCephFs, 1.15}};
  for (const auto& c : cases) {
    if (c.bed != bed()) continue;
    constexpr int kRuns = 2000;
    // Taking turns, and a round more while over: wall time follows whatever
    // else the machine runs, and one slow round says nothing of the program.
    Clock::duration program = Clock::duration::max(), reference = Clock::duration::max();
    double ratio = 0;
    for (int round = 0; round < 5; ++round) {
      program = std::min(program, TimeOfCalls(kProgram, kRuns));
      reference = std::min(reference, TimeOfCalls(VELLA_SHARED_REFERENCE, kRuns));
      ratio = std::chrono::duration<double>(program) / reference;
      if (round >= 2 && ratio <= c.bound) break;
    }
    std::cout << bed_name_ << ": 2,000 calls in "
              << std::chrono::duration_cast<milliseconds>(program).count()
              << " ms, the reference's "
              << std::chrono::duration_cast<milliseconds>(reference).count() << " ms (" << ratio
              << "x)\n";
    EXPECT_LE(ratio, c.bound);
    return;
  }
  GTEST_SKIP() << "no bound for " << bed_name_ << " with " << bed_settings_;
}

// The writer on one machine and the lucky call on the other: the writer
// decides at its pause's end, reading the count the other machine wrote, and
// the lucky call removes what the other machine wrote. Calls that only count
// go through while the writer pauses.
TEST_F(SharedBoardTest, TheWriterOnOneClientAndTheLuckyCallOnTheOtherLeaveNoScreen) {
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

// The companion names the file system each machine reaches the board
// through, and what lines on several machines need of it there.
TEST_F(SharedBoardTest, CheckNamesTheFileSystem) {
  const struct {
    Bed bed;
    std::string level;
    std::string type_and_source;  // before " on MOUNT"
    std::string then;
  } cases[] = {
      {kGluster, "ok: ", "fuse.glusterfs (10.23.0.1:" + volume_,
       "), with direct I/O, quick-read off: lines on other machines can share it"},
      // Quick-read's copy, which no read of a run gets past, loses calls.
      {kGlusterDefaults, "warning: ", "fuse.glusterfs (10.23.0.1:" + volume_,
       "), without direct I/O, quick-read on: lines on other machines sharing it would each "
       "read their own cached copy, quick-read's, which no read of a run gets past"},
      {kMooseFs, "ok: ", "fuse (mfs#10.24.0.1:9421",
       "), MooseFS: lines on other machines can share it (MooseFS's locks"},
      {kCephFs, "ok: ", "fuse.ceph-fuse (ceph-fuse",
       "): lines on other machines can share it (CephFS's locks"},
  };
  WriteRecord(5, 100);
  for (const auto& c : cases) {
    if (c.bed != bed()) continue;
    for (int client : {kA, kB}) {
      SCOPED_TRACE(client == kA ? "client A" : "client B");
      PlainRunOptions options = Plain(client);
      options.program = VELLA_SYSOP_BINARY;
      options.args = {"check"};
      PlainRun check = RunWithoutTerminal(options);
      EXPECT_EQ(check.exit_status, 0) << check.output << check.errors;
      const std::string mount = board_[client].parent_path().string();
      for (const char* what : {"the record", "the display directory"})
        EXPECT_NE(check.output.find(c.level + what + " is on " + c.type_and_source + " on " +
                                    mount + c.then),
                  std::string::npos)
            << check.output;
    }
    return;
  }
  GTEST_SKIP() << "nothing to check on " << bed_name_ << " with " << bed_settings_;
}

// A run that finds the record locked past its limit names the holder as the
// file system reports it, which on a shared one may be another machine's
// process: not as if it were surely this machine's.
TEST_F(SharedBoardTest, ALockHeldOnTheOtherMachineNamesItsHolderThere) {
  WriteRecord(5, 100);
  pid_t holder = HoldTheRecordOn(kA);
  ASSERT_GT(holder, 0);
  PlainRunOptions options = Plain(kB);
  options.env.push_back("VELLAMORINTH_LOCK_SECONDS=1");
  PlainRun run = RunWithoutTerminal(options);
  LetGo(holder);
  EXPECT_NE(run.output.find(kError), std::string::npos) << run.output;
  // MooseFS's client names no process when asked who holds a lock.
  const char* says = bed_name_ == kMooseFs.name
                         ? ": held elsewhere for longer than the limit of 1 s"
                         : ", on this machine or another, for longer than the limit of 1 s";
  EXPECT_NE(LogOf(kB).find(says), std::string::npos) << LogOf(kB);
  EXPECT_EQ(RecordBytesOn(kB), RecordAfter(0));
}

// A machine whose client dies mid-burst: its calls from then on fail, and say
// so, uncounted; the other machine's calls all count. GlusterFS frees a dead
// client's lock at once; MooseFS and CephFS keep it (a day, five minutes),
// so there the client dies while none of its runs holds it.
TEST_F(SharedBoardTest, AClientKilledLosesOnlyItsOwnCalls) {
  ASSERT_GT(fuse_a_, 0) << "VELLA_BED_A_PID";
  if (bed_name_ != kGluster.name) return KillAnIdleClient();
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
  // Read without the lock, which would wait behind the burst's runs until
  // they are nearly all done: a glimpse, as late as B's cache, is enough.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return RecordInFile(ReadWhole(board_[kB] / RecordPath("work"))).TotalCalls >= kBefore + 100;
      },
      "100 calls counted"));
  // The record held by the test while A's client dies, so that no run counts
  // meanwhile and some of A's are still to come, however fast the burst was.
  pid_t holder = HoldTheRecordOn(kB);
  ASSERT_GT(holder, 0);
  int running_on_a = 0;
  for (size_t i = 0; i < burst.pid.size(); ++i) {
    siginfo_t info{};  // looked at, not reaped: Wait() does that
    if (burst.client[i] == kA &&
        waitid(P_PID, burst.pid[i], &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
      ++running_on_a;
  }
  EXPECT_GT(running_on_a, 0);
  ASSERT_EQ(kill(fuse_a_, SIGKILL), 0);
  LetGo(holder);
  Wait(burst, start);

  // Which of A's runs failed, and where: from its log's failure lines, by
  // process id. A run that started after the client died may first have
  // found vellamorinth.conf unreadable: a setting line, not a failure.
  std::map<pid_t, std::string> failures;
  std::string log = LogOf(kA);
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = log.substr(at, end - at);
    size_t open = line.find(" vellamorinth["), close = line.find("]: ", open);
    ASSERT_NE(open, std::string::npos) << line;
    ASSERT_NE(close, std::string::npos) << line;
    std::string event = line.substr(close + 3);
    if (event.starts_with("setting: vellamorinth.conf ")) continue;
    ASSERT_TRUE(event.starts_with("failure: ")) << line;
    failures[std::stoi(line.substr(open + 14, close - open - 14))] = event.substr(9);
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

// The idle client's end: the other machine's calls, on their way meanwhile,
// all count, and in no longer than the lock's limit.
void SharedBoardTest::KillAnIdleClient() {
  constexpr int32_t kBefore = 1000;
  constexpr int kRuns = 400;
  WriteRecord(kBefore, 0);  // no winner in sight
  // The record has been A's, and A's client keeps what it was given of it.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(RunWithoutTerminal(Plain(kA)).exit_status, 0);
  Clock::time_point start = Clock::now();
  Burst burst = Start(1, 0);
  for (int i = 0; i < kRuns; ++i) {
    burst.client.push_back(kB);
    burst.output.push_back((local_ / ("out" + std::to_string(i))).string());
    burst.status.push_back(-1);
    burst.pid.push_back(SpawnWithoutTerminal(Plain(kB), burst.output.back()));
    if (i == kRuns / 4) {
      ASSERT_EQ(kill(fuse_a_, SIGKILL), 0);
    }
  }
  Wait(burst, start);
  int failed = 0;
  for (int i = 0; i < kRuns; ++i)
    if (burst.status[i] != 0 || burst.output[i].find(kError) != std::string::npos) ++failed;
  EXPECT_EQ(failed, 0) << LogOf(kB).substr(0, 1000);
  EXPECT_EQ(RecordBytesOn(kB), RecordAfter(20 + kRuns));
  std::cout << "client A killed while idle: " << kRuns << " calls on B in "
            << std::chrono::duration_cast<milliseconds>(burst.took).count() << " ms\n";
}

}  // namespace
}  // namespace vella::testing
