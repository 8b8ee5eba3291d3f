// The sysop's event log, written by the real program: a line for the winning
// screen written and removed and for each failure, nothing for an ordinary
// call, and a log that cannot be written changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"

namespace vella::testing {
namespace {

// Time stamp with its offset, the pid, the event.
const std::regex kLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d vellamorinth\[[1-9]\d*\]: (.*))");

class EventLogE2eTest : public ::testing::Test {
 protected:
  void WriteRecord(int32_t total_calls, std::string_view display_dir = TestBoard::kDisplayDir) {
    ConfigRecord record = TestBoard::Record(total_calls);
    record.DisplayDir = display_dir;
    board.WriteRecord(record);
  }

  // A counted run without a terminal; a key waits on its input, so the
  // winning screen's pause ends at once.
  PlainRun Run(const std::string& log, std::vector<std::string> extra_env = {}) const {
    PlainRunOptions options = board.Plain("x");
    options.env = board.Env({"TZ=UTC0"}, /*log=*/false);
    if (!log.empty()) options.env.push_back("VELLAMORINTH_LOG=" + log);
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    return RunWithoutTerminal(options);
  }

  // The events in the log, each line checked for its form.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    if (!board.Exists("events.log")) return events;
    std::string text = board.Read("events.log");
    EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
      events.push_back(match.size() > 1 ? match[1].str() : line);
    }
    return events;
  }

  std::string log() const { return (board / "events.log").string(); }

  TestBoard board;
};

TEST_F(EventLogE2eTest, TheWinningScreenWrittenAndRemovedNothingForAnOrdinaryCall) {
  const std::string dos_name = "C:\\BBS\\DISP\\HELLO1.BBS";
  WriteRecord(97);
  EXPECT_EQ(Run(log()).exit_status, 0);  // call 98
  EXPECT_FALSE(board.Exists("events.log"));

  EXPECT_EQ(Run(log()).exit_status, 0);  // call 99
  ASSERT_TRUE(board.Exists(TestBoard::kScreen));
  EXPECT_EQ(Events(), std::vector<std::string>{"call 99: winning screen written to " +
                                               (board / TestBoard::kScreen).string()});

  EXPECT_EQ(Run(log()).exit_status, 0);  // call 100
  EXPECT_FALSE(board.Exists(TestBoard::kScreen));
  EXPECT_EQ(Run(log()).exit_status, 0);  // call 101
  std::vector<std::string> events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "call 100: winning screen removed (del " + dos_name + ")");

  // What the interpreter said when the file was not removed.
  board.Write("bin/interp", "#!/bin/sh\nexit 3\n");
  chmod((board / "bin/interp").c_str(), 0755);
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string event;
  };
  const Case cases[] = {
      {"already gone",
       {},
       "call 100: winning screen removal (del " + dos_name + "): File not found"},
      {"COMSPEC",
       {"COMSPEC=C:\\bin\\interp"},
       "call 100: winning screen removal (del " + dos_name +
           "): " + (board / "bin/interp").string() + " exited with status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    WriteRecord(99);
    EXPECT_EQ(Run(log(), c.env).exit_status, 0);
    EXPECT_EQ(Events(), std::vector<std::string>{c.event});
  }
}

TEST_F(EventLogE2eTest, AFailureWithItsCauseAndALogThatCannotBeWrittenChangesNothing) {
  WriteRecord(98, "D:\\DISP");
  PlainRun without_log = Run("");
  EXPECT_NE(without_log.output.find("Unexpected"), std::string::npos);  // the report
  EXPECT_FALSE(board.Exists("events.log"));

  WriteRecord(98, "D:\\DISP");
  PlainRun logged = Run(log());
  EXPECT_EQ(logged.output, without_log.output);
  EXPECT_EQ(logged.exit_status, 0);
  EXPECT_EQ(Events(),
            std::vector<std::string>{"failure: drive D: is not mapped; set VELLAMORINTH_DRIVE_D"});

  // A directory, a FIFO, a file in a directory that does not exist: the run
  // does and shows exactly what it does without a log.
  board.MakeDirectory("a directory");
  ASSERT_EQ(mkfifo((board / "fifo").c_str(), 0600), 0);
  for (const char* name : {"a directory", "fifo", "missing/events.log"}) {
    SCOPED_TRACE(name);
    WriteRecord(98, "D:\\DISP");
    PlainRun run = Run((board / name).string());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, without_log.output);
    EXPECT_EQ(RecordInFile(board.Read(RecordPath("work"))).TotalCalls, 99);
  }
  EXPECT_FALSE(board.Exists("missing"));
}

// Each kind of failure: what failed, its path and why, in the system's words
// where the system refused.
TEST_F(EventLogE2eTest, EachFailureNamesWhatWhereAndWhy) {
  board.Write("bin/.keep", "");
  struct Case {
    const char* name;
    int32_t total_calls;  // 98: the writing call; 99: the lucky one
    std::string display_dir;
    std::vector<std::string> env;
    std::string event;  // @ for the board's directory
  };
  const Case cases[] = {
      {"record a directory",
       10,
       "C:\\BBS\\DISP",
       {},
       "cannot open the record @/work/VELLA-M.dat: Is a directory"},
      {"record a FIFO",
       10,
       "C:\\BBS\\DISP",
       {},
       "cannot use the record @/work/VELLA-M.dat: not a regular file"},
      {"record locked elsewhere",
       10,
       "C:\\BBS\\DISP",
       {"VELLAMORINTH_LOCK_SECONDS=1"},  // the shortest limit
       "cannot lock the record @/work/VELLA-M.dat: held by process " + std::to_string(getpid()) +
           " for longer than the limit of 1 s"},
      {"no display directory",
       98,
       "C:\\NODIR",
       {},
       "cannot create the display file @/NODIR/HELLO1.BBS: No such file or directory"},
      {"display file a directory",
       98,
       "C:\\BBS\\DISP",
       {},
       "cannot replace the display file @/bbs/disp/HELLO1.BBS: not a regular file (a "
       "directory)"},
      {"disk full",
       98,
       "C:\\BBS\\DISP",
       {},
       "cannot write the display file @/bbs/disp/HELLO1.BBS: File too large"},
      {"interpreter missing",
       99,
       "C:\\BBS\\DISP",
       {"COMSPEC=C:\\bin\\missing"},
       "cannot start the command interpreter @/bin/missing: No such file or directory"},
      // Last: the file stays so until the board is removed.
      {"record immutable",
       10,
       "C:\\BBS\\DISP",
       {},
       "cannot open the record @/work/VELLA-M.dat: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    std::filesystem::remove_all(board / RecordPath("work"));
    std::filesystem::remove_all(board / TestBoard::kScreen);
    WriteRecord(c.total_calls, c.display_dir);
    std::string name = c.name;
    std::optional<HeldLock> lock;
    std::optional<ScopedFileSizeLimit> full;
    if (name == "record a directory" || name == "record a FIFO") {
      std::filesystem::remove(board / RecordPath("work"));
      if (name == "record a FIFO") {
        ASSERT_EQ(mkfifo((board / RecordPath("work")).c_str(), 0600), 0);
      } else {
        board.MakeDirectory(RecordPath("work"));
      }
    }
    if (name == "record immutable") board.MakeImmutable(RecordPath("work"));
    if (name == "record locked elsewhere") lock.emplace(board.RecordFile(), 0, kRecordLockLength);
    if (name == "display file a directory") board.MakeDirectory(TestBoard::kScreen);
    if (name == "disk full") full.emplace(1000);  // the record fits, the screen does not

    PlainRun run = Run(log(), c.env);
    full.reset();
    EXPECT_EQ(run.exit_status, 0);
    std::string event = "failure: " + c.event;
    event.replace(event.find('@'), 1, board.path());
    EXPECT_EQ(Events(), std::vector<std::string>{event});
  }
}

}  // namespace
}  // namespace vella::testing
