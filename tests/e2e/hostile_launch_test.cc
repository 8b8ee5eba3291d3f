// What a launcher may hand a run: a system that refuses every lock, and
// standard descriptors left closed. Neither may count a call unlocked or put
// the run's own output into the record.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

class HostileLaunchTest : public ::testing::Test {
 protected:
  std::string WriteRecord(int32_t total_calls) {
    ConfigRecord record = TestBoard::Record(total_calls);
    record.BbsName = "The Board";
    return board.WriteRecord(record);
  }
  std::string Record() const { return board.RecordBytes(); }
  std::string Log() const { return board.Log(); }

  // `program` and its arguments, run by `launcher` (empty: directly).
  PlainRun Run(std::vector<std::string> command, std::string input = "x") const {
    PlainRunOptions options = board.Plain(std::move(input), {"VELLAMORINTH_LOCK_SECONDS=2"});
    options.program = command[0];
    options.args.assign(command.begin() + 1, command.end());
    return RunWithoutTerminal(options);
  }

  TestBoard board;
};

// A lock the system refuses (ENOLCK, as a file system without locks
// answers) fails the run: nothing is counted or written without it.
TEST_F(HostileLaunchTest, ALockTheSystemRefusesFailsTheRun) {
  struct Case {
    const char* name;
    int32_t total_calls;
    std::vector<std::string> command;  // after refuse-locks
    std::string input;
    int exit_status;
  };
  const Case cases[] = {
      {"an ordinary call", 41, {VELLA_BINARY}, "x", 0},
      {"the writing call", 98, {VELLA_BINARY}, "x", 0},
      {"a setup run", 41, {VELLA_BINARY, "setup"}, "B\nS\n0\n100\nC:\\BBS\\DISP\nHELLO1\nn", 0},
      {"vellamorinth-sysop set", 41, {VELLA_SYSOP_BINARY, "set", "lucky-call=5"}, "", 1},
      {"vellamorinth-sysop show", 41, {VELLA_SYSOP_BINARY, "show"}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = WriteRecord(c.total_calls);
    std::filesystem::remove(board / TestBoard::kLog);
    std::vector<std::string> command = {VELLA_REFUSE_LOCKS};
    command.insert(command.end(), c.command.begin(), c.command.end());
    PlainRun run = Run(command, c.input);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.errors;
    EXPECT_EQ(Record(), before);
    EXPECT_FALSE(board.Exists(TestBoard::kScreen));
    if (c.exit_status == 0) {
      EXPECT_NE(run.output.find("Unexpected"), std::string::npos) << run.output;
      EXPECT_NE(Log().find("failure: cannot lock the record " + (board.RecordFile()).string() +
                           ": No locks available"),
                std::string::npos)
          << Log();
    } else {
      EXPECT_NE(run.errors.find("No locks available"), std::string::npos) << run.errors;
    }
  }
}

// Descriptors 0, 1 and 2 closed: the record is the run's fourth file, never
// its output, and nothing but the count (or the setting) changes in it.
TEST_F(HostileLaunchTest, ClosedStandardDescriptorsLeaveTheRecordWhole) {
  struct Case {
    const char* name;
    std::string closing;  // the shell's redirections
    std::vector<std::string> arguments;
  };
  const std::string long_name(50, 'N');  // cut to 40, with a warning on standard error
  const Case cases[] = {
      {"the writing call, output closed", ">&-", {VELLA_BINARY}},
      {"the writing call, all three closed", "<&- >&- 2>&-", {VELLA_BINARY}},
      {"vellamorinth-sysop set, errors closed",
       "2>&-",
       {VELLA_SYSOP_BINARY, "set", "bbs-name=" + long_name}},
      {"vellamorinth-sysop set, all three closed",
       "<&- >&- 2>&-",
       {VELLA_SYSOP_BINARY, "set", "bbs-name=" + long_name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord expected = RecordInFile(WriteRecord(98));
    std::filesystem::remove(board / TestBoard::kScreen);
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" " + c.closing, "sh"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    PlainRun run = Run(command);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    if (c.arguments[0] == VELLA_BINARY) {
      expected.TotalCalls = 99;
      EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
    } else {
      expected.BbsName = long_name;
    }
    EXPECT_EQ(Record(), RecordFileBytes(expected));
  }
}

// What the closed descriptors are while the writer pauses, before anything
// else is open: the null device, so that no file the run opens later can
// take one of their numbers.
TEST_F(HostileLaunchTest, ClosedStandardDescriptorsAreTheNullDeviceFromTheStart) {
  WriteRecord(98);
  std::filesystem::remove(board / TestBoard::kScreen);
  const std::string pid_file = (board / "pid").string();
  std::thread run([&] {
    Run({"/bin/sh", "-c", "echo $$ >'" + pid_file + "'; exec \"$@\" <&- >&- 2>&-", "sh",
         VELLA_BINARY});
  });
  // Its count is saved before the pause: from then on it only waits.
  EXPECT_TRUE(WaitUntil([&] { return board.TotalCalls() == 99; }, "the writer's count"));
  std::string pid = board.Read("pid");
  pid.erase(pid.find_last_not_of('\n') + 1);
  for (int fd : {0, 1, 2}) {
    SCOPED_TRACE(fd);
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + pid + "/fd/" + std::to_string(fd), error),
              "/dev/null")
        << error.message();
  }
  run.join();
  EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
}

}  // namespace
}  // namespace vella::testing
