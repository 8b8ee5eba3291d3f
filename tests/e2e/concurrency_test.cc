// Many lines of a board calling at once: every call is counted exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"
#include "support/wait.h"

namespace vella {
namespace {

constexpr int kRuns = 64;

// Starts `count` counted runs in `directory` at once (input at its end, or
// the FIFO `keyboard`; output to /dev/null or to `output_dir`/<number>),
// calls `meanwhile` and waits for all of them.
void RunAtOnce(const std::filesystem::path& directory, int count,
               const std::vector<std::string>& extra_env = {},
               const std::filesystem::path& output_dir = {},
               const std::filesystem::path& keyboard = "/dev/null",
               const std::function<void()>& meanwhile = {}) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    std::string output =
        output_dir.empty() ? "/dev/null" : (output_dir / std::to_string(i)).string();
    children.push_back(
        testing::SpawnWithoutTerminal({.cwd = directory, .env = extra_env}, output, keyboard));
  }
  if (meanwhile) meanwhile();
  for (pid_t pid : children) EXPECT_EQ(testing::WaitForRun(pid), 0);
}

ConfigRecord ReadRecord(const testing::TempDir& dir, std::string_view name = kConfigFileName) {
  std::string bytes = dir.Read(name);
  EXPECT_EQ(bytes.size(), kRecordSize);
  return testing::RecordInFile(bytes);
}

TEST(ConcurrencyTest, CallsStartedAtOnceAreEachCountedOnce) {
  testing::TempDir dir;
  ConfigRecord record;
  record.TotalCalls = 1000;
  dir.Write(kConfigFileName, testing::RecordFileBytes(record));

  RunAtOnce(dir.path(), kRuns);
  EXPECT_EQ(ReadRecord(dir).TotalCalls, 1000 + kRuns);

  // The first calls on a board with no record yet create it once.
  testing::TempDir fresh;
  RunAtOnce(fresh.path(), kRuns);
  EXPECT_EQ(ReadRecord(fresh).TotalCalls, kRuns);
}

// With the lucky call inside the burst, exactly one caller is the one below
// it (the writer) and exactly one is the lucky one (the removal). The lucky
// call counts during the writer's pause, so the writer then writes nothing:
// no screen stays up after the lucky call.
TEST(ConcurrencyTest, ExactlyOneCallWritesTheWinningScreenAndOneRemovesIt) {
  testing::TestBoard board;
  board.MakeDirectory("out");
  // The interpreter logs each command line it is given and deletes nothing.
  board.Write("interp", "#!/bin/sh\nprintf '%s\\n' \"$2\" >>\"$(dirname \"$0\")/log\"\n");
  std::filesystem::permissions(board / "interp", std::filesystem::perms::owner_all);
  board.WriteRecord(1000, 1030);

  // Every call counted, the lucky one in the writer's pause: a key ends it.
  const std::filesystem::path keyboard = board / "keyboard";
  ASSERT_EQ(mkfifo(keyboard.c_str(), 0600), 0);
  int keys = open(keyboard.c_str(), O_RDWR | O_CLOEXEC);  // open at both ends: no run waits
  ASSERT_GE(keys, 0);
  RunAtOnce(board / testing::TestBoard::kWorkDir, kRuns,
            board.Env({"COMSPEC=" + (board / "interp").string()}), board / "out", keyboard, [&] {
              EXPECT_TRUE(testing::WaitUntil([&] { return board.TotalCalls() == 1000 + kRuns; },
                                             "every call counted"));
              EXPECT_EQ(write(keys, "x", 1), 1);
            });
  close(keys);
  EXPECT_EQ(board.TotalCalls(), 1000 + kRuns);
  int writers = 0;
  for (int i = 0; i < kRuns; ++i)
    if (board.Read("out/" + std::to_string(i)).find(kWinningMessage) != std::string::npos)
      ++writers;
  EXPECT_EQ(writers, 1);
  EXPECT_EQ(board.Read("log"), "del C:\\BBS\\DISP\\HELLO1.BBS\n");
  EXPECT_FALSE(board.Exists(testing::TestBoard::kScreen));
  EXPECT_NE(board.Read("events.log").find("call 1029: winning screen not written"),
            std::string::npos);
}

// Every run fails (the record's name is a directory) and logs it: each line
// whole, one from each run.
TEST(ConcurrencyTest, LogLinesFromRunsAtOnceAreEachWhole) {
  testing::TempDir board;
  board.MakeDirectory(testing::RecordPath("work"));
  RunAtOnce(board / "work", kRuns, {"VELLAMORINTH_LOG=" + (board / "events.log").string()});

  const std::regex line_form(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d vellamorinth\[([1-9]\d*)\]: )"
      R"(failure: cannot open the record /.*/work/VELLA-M.dat: Is a directory)");
  std::string text = board.Read("events.log");
  std::set<std::string> pids;
  size_t lines = 0;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines) {
    std::string line = text.substr(start, end - start);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, line_form)) << line;
    if (match.size() > 1) pids.insert(match[1]);
  }
  EXPECT_TRUE(text.ends_with('\n'));
  EXPECT_EQ(lines, static_cast<size_t>(kRuns));
  EXPECT_EQ(pids.size(), static_cast<size_t>(kRuns));
}

}  // namespace
}  // namespace vella
