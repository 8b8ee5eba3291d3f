// Many lines of a board calling at once: every call is counted exactly once.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

constexpr int kRuns = 64;

// Starts `count` counted runs in `directory` at once (input at its end,
// output to /dev/null or to `output_dir`/<number>) and waits for all of them.
void RunAtOnce(const std::filesystem::path& directory, int count,
               const std::vector<std::string>& extra_env = {},
               const std::filesystem::path& output_dir = {}) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    std::string output =
        output_dir.empty() ? "/dev/null" : (output_dir / std::to_string(i)).string();
    children.push_back(testing::SpawnWithoutTerminal({.cwd = directory, .env = extra_env}, output));
  }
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
  testing::TempDir board;
  board.MakeDirectory("work");
  board.MakeDirectory("disp");
  board.MakeDirectory("out");
  // The interpreter logs each command line it is given and deletes nothing.
  board.Write("interp", "#!/bin/sh\nprintf '%s\\n' \"$2\" >>\"$(dirname \"$0\")/log\"\n");
  std::filesystem::permissions(board / "interp", std::filesystem::perms::owner_all);
  ConfigRecord record;
  record.DisplayDir = "C:\\DISP";
  record.HelloName = "HELLO1";
  record.TotalCalls = 1000;
  record.LuckyCall = 1030;
  board.Write(testing::RecordPath("work"), testing::RecordFileBytes(record));

  RunAtOnce(board / "work", kRuns,
            {"VELLAMORINTH_DRIVE_C=" + board.path(), "COMSPEC=" + (board / "interp").string(),
             "VELLAMORINTH_LOG=" + (board / "events.log").string()},
            board / "out");
  EXPECT_EQ(ReadRecord(board, testing::RecordPath("work")).TotalCalls, 1000 + kRuns);
  int writers = 0;
  for (int i = 0; i < kRuns; ++i)
    if (board.Read("out/" + std::to_string(i)).find("MAKING THE WINNING SCREEN") !=
        std::string::npos)
      ++writers;
  EXPECT_EQ(writers, 1);
  EXPECT_EQ(board.Read("log"), "del C:\\DISP\\HELLO1.BBS\n");
  EXPECT_FALSE(board.Exists("disp/HELLO1.BBS"));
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
