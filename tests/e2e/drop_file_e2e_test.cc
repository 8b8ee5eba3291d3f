// Who won, by the real program: the caller from the board's drop file in
// the log and in the winners' history, the calls that do not count left as
// they were, the lucky call moved on by the board, and two lines at once
// each with its own node's caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "record/winners.h"
#include "support/drop_file_lines.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/test_board.h"

namespace vella::testing {
namespace {

using std::chrono::milliseconds;

const std::regex kLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d vellamorinth\[[1-9]\d*\]: (.*))");
const std::regex kHistoryLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t(.*)\n)");

std::string DoorSys(std::string_view name, std::string_view alias, int node, int security = 50) {
  return DropFileLines(52, {{4, std::to_string(node)},
                            {10, std::string(name)},
                            {15, std::to_string(security)},
                            {35, "Sam Sysop"},
                            {36, std::string(alias)}});
}

class DropFileE2eTest : public ::testing::Test {
 protected:
  void WriteRecord(int32_t total_calls, int32_t lucky_call = 100) {
    ConfigRecord record = TestBoard::Record(total_calls, lucky_call);
    record.BbsName = "The Lucky Board";
    record.SysopName = "Sam Sysop";
    // Bytes past the record, which no run may touch.
    board.Write(RecordPath("work"), RecordFileBytes(record) + "tail");
  }
  ConfigRecord Record() const { return board.ReadRecord(); }

  PlainRunOptions Options(std::vector<std::string> extra_env) const {
    return board.Plain("x", std::move(extra_env));
  }
  void Run(std::vector<std::string> extra_env = {}) const {
    EXPECT_EQ(RunWithoutTerminal(Options(std::move(extra_env))).exit_status, 0);
  }

  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    std::istringstream in(board.Log());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
      events.push_back(match.size() > 1 ? match[1].str() : line);
    }
    return events;
  }
  void ClearLog() const { std::filesystem::remove(board / TestBoard::kLog); }

  // The history's lines without their time stamps.
  std::vector<std::string> History() const {
    std::vector<std::string> lines;
    std::string path = std::string("work/") + kWinnersFileName;
    if (!board.Exists(path)) return lines;
    std::istringstream in(board.Read(path));
    for (std::string line; std::getline(in, line);) {
      line += '\n';
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, kHistoryLine)) << line;
      lines.push_back(match.size() > 1 ? match[1].str() : line);
    }
    return lines;
  }

  std::string Path(std::string_view relative) const { return (board / relative).string(); }

  TestBoard board;
};

TEST_F(DropFileE2eTest, TheLuckyCallersOfEachDropFileAndWhatGivesNone) {
  board.Write("secret/DOOR.SYS", DoorSys("Eve", "eve", 9));
  struct Case {
    const char* name;
    std::string file;  // under the board's node1/
    std::string bytes;
    std::string caller;   // the log's; empty: unknown, with `problem`
    std::string history;  // the history's line after its time; empty: no caller
    std::string problem = "";
  } cases[] = {
      {"DOOR.SYS, CR LF", "DOOR.SYS", DoorSys("Jane Doe", "jd", 2),
       R"("Jane Doe" (alias "jd", node 2))", "100\tThe Lucky Board\tJane Doe\tjd\t2"},
      {"door.sys, LF", "door.sys",
       DropFileLines(52, {{4, "3"}, {10, "Jane Doe"}, {15, "10"}, {36, "jd"}}, "\n"),
       R"("Jane Doe" (alias "jd", node 3))", "100\tThe Lucky Board\tJane Doe\tjd\t3"},
      {"DOOR32.SYS", "Door32.Sys",
       DropFileLines(11, {{6, "Jörg Müller"}, {7, "jm"}, {8, "10"}, {11, "4"}}),
       "\"J\\xC3\\xB6rg M\\xC3\\xBCller\" (alias \"jm\", node 4)",
       "100\tThe Lucky Board\tJörg Müller\tjm\t4"},
      {"DORINFO2.DEF in code page 437, the node the wrapper's", "dorinfo2.def",
       DropFileLines(13, {{7, "J\x94RG"}, {8, "M\x81LLER"}, {11, "10"}, {13, "-1"}}),
       "\"J\\xC3\\xB6RG M\\xC3\\xBCLLER\" (node 1)", "100\tThe Lucky Board\tJöRG MüLLER\t\t1"},
      {"CHAIN.TXT, the node from VELLAMORINTH_NODE", "CHAIN.TXT",
       DropFileLines(31, {{2, "EDITOR"}, {3, "Bob Marx"}, {11, "255"}}),
       R"("Bob Marx" (alias "EDITOR", node 1))", "100\tThe Lucky Board\tBob Marx\tEDITOR\t1"},
      {"short", "DOOR.SYS", DropFileLines(12, {{10, "Jane Doe"}}), "", "",
       "node1/DOOR.SYS: has 12 lines, fewer than the 15 of DOOR.SYS"},
      {"binary", "DOOR.SYS",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10) +
           DoorSys("x", "x", 1),
       "", "", "node1/DOOR.SYS: holds a NUL byte: not a text file"},
      {"an escape sequence in the name", "DOOR.SYS",
       DoorSys("Jane\x1B[2J\x1B]2;pwned\x07", "jd", 2), "", "",
       R"(node1/DOOR.SYS: a name holds control bytes ("Jane\x1B[2J\x1B]2;pwned\x07", alias "jd"))"},
      {"huge", "DOOR.SYS", DoorSys("Jane Doe", "jd", 2) + std::string(20000, 'x'), "", "",
       "node1/DOOR.SYS: larger than 8 KiB: not a drop file"},
      {"missing", "", "", "", "", "node1/DOOR.SYS: No such file or directory"},
      {"a FIFO", "fifo", "", "", "", "node1/DOOR.SYS: not a regular file"},
      {"a link out of its directory", "link", "", "", "",
       "node1/DOOR.SYS: a link that leads out of its directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(board / "node1");
    board.MakeDirectory("node1");
    std::string file = c.file;
    if (file == "fifo") {
      ASSERT_EQ(mkfifo(Path("node1/DOOR.SYS").c_str(), 0600), 0);
      file = "DOOR.SYS";
    } else if (file == "link") {
      std::filesystem::create_symlink(board / "secret/DOOR.SYS", board / "node1/DOOR.SYS");
      file = "DOOR.SYS";
    } else if (!file.empty()) {
      board.Write("node1/" + file, c.bytes);
    }
    if (file.empty()) file = "DOOR.SYS";
    std::filesystem::remove(board / "work" / kWinnersFileName);
    ClearLog();
    WriteRecord(99);
    std::string setting = "VELLAMORINTH_DROP_FILE=" + board.path() + "/node{node}/" +
                          (std::string_view(file).starts_with("dorinfo") ? "DORINFO2.DEF"
                           : file == "CHAIN.TXT"                         ? "CHAIN.TXT"
                           : file == "Door32.Sys"                        ? "DOOR32.SYS"
                                                                         : "DOOR.SYS");
    Run({setting, "VELLAMORINTH_NODE=1"});
    EXPECT_EQ(Record().TotalCalls, 100);
    std::vector<std::string> expected;
    if (!c.problem.empty())
      expected.push_back("drop file " + board.path() + "/" + c.problem +
                         "; the call counts without its caller");
    expected.push_back("call 100: lucky call, caller " + (c.caller.empty() ? "unknown" : c.caller));
    expected.push_back(
        "call 100: winning screen removal (del C:\\BBS\\DISP\\HELLO1.BBS): File not found");
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(History(), std::vector<std::string>{c.history.empty() ? "100\tThe Lucky Board\t\t\t"
                                                                    : c.history});
  }
}

// A drop file the run's user may not read: the board's own, left by a node
// run as another user. The call counts, its caller unknown.
TEST_F(DropFileE2eTest, ADropFileTheRunMayNotReadCostsNoCall) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr uid_t kNobody = 65534;
  board.MakeDirectory("node1");
  WriteRecord(99);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.path()))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  ASSERT_EQ(chown(board.path().c_str(), kNobody, kNobody), 0);
  board.Write("node1/DOOR.SYS", DoorSys("Jane Doe", "jd", 1));
  std::filesystem::permissions(board / "node1/DOOR.SYS", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
  PlainRunOptions options = Options({"VELLAMORINTH_DROP_FILE=" + Path("node1/DOOR.SYS")});
  RunAsUser(options, kNobody, VELLA_BINARY);
  EXPECT_EQ(RunWithoutTerminal(options).exit_status, 0);
  EXPECT_EQ(Record().TotalCalls, 100);
  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "drop file " + Path("node1/DOOR.SYS") +
                              ": Permission denied; the call counts without its caller",
                          "call 100: lucky call, caller unknown",
                          "call 100: winning screen removal (del C:\\BBS\\DISP\\HELLO1.BBS): "
                          "File not found"}));
  EXPECT_EQ(History(), std::vector<std::string>{"100\tThe Lucky Board\t\t\t"});
}

TEST_F(DropFileE2eTest, TheSysopsOwnCallsSkippedNamesAndLowLevelsLeaveTheRecordAsItWas) {
  board.Write("node1/DOOR.SYS", DoorSys("Jane Doe", "jd", 1, 50));
  struct Case {
    const char* name;
    std::string caller;  // in DOOR.SYS line 10 and 36
    std::string alias;
    std::vector<std::string> env;
    std::string why;  // empty: counted
  } cases[] = {
      {"the sysop by real name",
       " sam SYSOP ",
       "sam",
       {},
       "caller \"sam SYSOP\" (alias \"sam\", node 1) is the sysop "
       "(VELLAMORINTH_COUNT_SYSOP=yes counts the sysop's calls)"},
      {"the sysop by alias",
       "Samuel S.",
       "SAM SYSOP",
       {},
       "caller \"Samuel S.\" (alias \"SAM SYSOP\", node 1) is the sysop "
       "(VELLAMORINTH_COUNT_SYSOP=yes counts the sysop's calls)"},
      {"a skipped name",
       "Guest",
       "",
       {"VELLAMORINTH_SKIP_CALLERS=Test User, guest"},
       "caller \"Guest\" (node 1) is one of VELLAMORINTH_SKIP_CALLERS"},
      {"a low security level",
       "New User",
       "",
       {"VELLAMORINTH_MIN_SECURITY=51"},
       "caller \"New User\" (node 1) has security level 50, below VELLAMORINTH_MIN_SECURITY=51"},
      {"the sysop counted when told", "Sam Sysop", "", {"VELLAMORINTH_COUNT_SYSOP=yes"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.Write("node1/DOOR.SYS", DoorSys(c.caller, c.alias, 1, 50));
    std::vector<std::string> env = c.env;
    env.push_back("VELLAMORINTH_DROP_FILE=" + Path("node1/DOOR.SYS"));
    // The writing call and the lucky call: a call that counts puts the
    // winning screen up in place of the board's own, then puts that back.
    const std::string own = "the board's own hello screen\r\n";
    board.Write("bbs/disp/HELLO1.BBS", own);
    for (int32_t before : {98, 99}) {
      SCOPED_TRACE(before);
      ClearLog();
      WriteRecord(before);
      const std::string record = board.Read(RecordPath("work"));
      Run(env);
      if (!c.why.empty()) {
        EXPECT_EQ(board.Read(RecordPath("work")), record);
        EXPECT_EQ(board.Read("bbs/disp/HELLO1.BBS"), own);
        EXPECT_EQ(Events(), std::vector<std::string>{"call not counted (the count stays " +
                                                     std::to_string(before) + "): " + c.why});
      } else {
        EXPECT_EQ(Record().TotalCalls, before + 1);
        EXPECT_EQ(board.Read("bbs/disp/HELLO1.BBS") == own, before == 99);
      }
    }
    EXPECT_EQ(History().size(), c.why.empty() ? 1u : 0u);
    std::filesystem::remove(board / "work" / kWinnersFileName);
  }
}

// VELLAMORINTH_LUCKY_EVERY=5 from the lucky call 100: calls 99 and 104 write
// the screen, 100 and 105 win and remove it, and the history names both.
TEST_F(DropFileE2eTest, TheHistoryOfTwoCyclesThatTheBoardSetsItself) {
  WriteRecord(97, 100);
  const std::string screen = "bbs/disp/HELLO1.BBS";
  for (int32_t call = 98; call <= 106; ++call) {
    SCOPED_TRACE(call);
    board.Write("node2/DOOR32.SYS", DropFileLines(11, {{6, "Caller " + std::to_string(call)},
                                                       {7, "c" + std::to_string(call)},
                                                       {8, "10"},
                                                       {11, "2"}}));
    Run({"VELLAMORINTH_DROP_FILE=" + Path("node2/DOOR32.SYS"), "VELLAMORINTH_LUCKY_EVERY=5"});
    ConfigRecord record = Record();
    EXPECT_EQ(record.TotalCalls, call);
    EXPECT_EQ(record.LuckyCall, call < 100 ? 100 : call < 105 ? 105 : 110);
    EXPECT_EQ(board.Exists(screen), call == 99 || call == 104);
  }
  EXPECT_EQ(History(), (std::vector<std::string>{
                           "100\tThe Lucky Board\tCaller 100\tc100\t2",
                           "105\tThe Lucky Board\tCaller 105\tc105\t2",
                       }));
  std::vector<std::string> caller_lines;
  for (const std::string& event : Events()) {
    if (event.find("caller") != std::string::npos || event.find("next one") != std::string::npos)
      caller_lines.push_back(event);
  }
  EXPECT_EQ(caller_lines,
            (std::vector<std::string>{
                R"(call 99: writing call, caller "Caller 99" (alias "c99", node 2))",
                "call 100: lucky call, the next one is call 105 "
                "(VELLAMORINTH_LUCKY_EVERY=5)",
                R"(call 100: lucky call, caller "Caller 100" (alias "c100", node 2))",
                R"(call 104: writing call, caller "Caller 104" (alias "c104", node 2))",
                "call 105: lucky call, the next one is call 110 "
                "(VELLAMORINTH_LUCKY_EVERY=5)",
                R"(call 105: lucky call, caller "Caller 105" (alias "c105", node 2))",
            }));
}

// What /proc says the process is in: the system call's number and its
// first arguments.
bool WaitsForTheLock(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fd, command;
  in >> number >> fd >> command;
  return number == std::to_string(SYS_fcntl) && command == "0x" + std::to_string(F_SETLKW);
}

TEST_F(DropFileE2eTest, TwoLinesAtOnceEachWithItsOwnNodesCaller) {
  board.Write("node1/DOOR.SYS", DoorSys("Alice Able", "alice", 1));
  board.Write("node2/DOOR.SYS", DoorSys("Bob Baker", "bob", 2));
  WriteRecord(99, 100);
  std::vector<pid_t> runs;
  {
    HeldLock lock(board / RecordPath("work"), 0, 496);
    for (const char* node : {"1", "2"}) {
      runs.push_back(
          StartWithoutTerminal(Options({"VELLAMORINTH_DROP_FILE=" + Path("node{node}/DOOR.SYS"),
                                        std::string("VELLAMORINTH_NODE=") + node})));
    }
    for (pid_t pid : runs) {
      for (auto deadline = std::chrono::steady_clock::now() + kPatience;
           !WaitsForTheLock(pid) && std::chrono::steady_clock::now() < deadline;) {
      }
      ASSERT_TRUE(WaitsForTheLock(pid));
    }
  }
  for (pid_t pid : runs) EXPECT_EQ(WaitForRun(pid), 0);
  EXPECT_EQ(Record().TotalCalls, 101);
  // The run that won, by the process id its log line carries.
  std::smatch match;
  std::string log = board.Read(TestBoard::kLog);
  ASSERT_TRUE(std::regex_search(
      log, match, std::regex(R"(vellamorinth\[(\d+)\]: call 100: lucky call, caller (.*)\n)")))
      << log;
  const bool alice = match[1].str() == std::to_string(runs[0]);
  ASSERT_TRUE(alice || match[1].str() == std::to_string(runs[1])) << log;
  EXPECT_EQ(match[2].str(), alice ? R"("Alice Able" (alias "alice", node 1))"
                                  : R"("Bob Baker" (alias "bob", node 2))");
  EXPECT_EQ(History(), std::vector<std::string>{alice ? "100\tThe Lucky Board\tAlice Able\talice\t1"
                                                      : "100\tThe Lucky Board\tBob Baker\tbob\t2"});
}

// The README's wrappers, as the boards run them: one given the drop file's
// path and the node's number, the other the node's number alone, with the
// drop file's path in the settings file.
TEST_F(DropFileE2eTest, TheReadmesWrappersHandTheDropFileOn) {
  std::ifstream in(std::string(VELLA_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  const std::string text = readme.str();
  struct Case {
    const char* name;
    std::string script;  // the first line of its comment
    std::string drop_file;
    std::vector<std::string> args;
    std::string conf;  // vellamorinth.conf beside the record
  } cases[] = {
      {"the drop file's path and the node",
       "# /srv/bbs/bin/lucky DROP-FILE NODE",
       "node3/DOOR32.SYS",
       {Path("node3/DOOR32.SYS"), "3"},
       ""},
      {"the node alone",
       "# /srv/bbs/bin/lucky-node NODE",
       "mystic/temp3/door32.sys",
       {"3"},
       "VELLAMORINTH_DRIVE_C=" + board.path() +
           "\nVELLAMORINTH_LOG=" + Path("logs/vellamorinth.log") +
           "\nVELLAMORINTH_DROP_FILE=" + Path("mystic/temp{node}/DOOR32.SYS") + "\n"},
  };
  board.MakeDirectory("logs");
  std::filesystem::create_symlink(board / "work", board / "vella");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t from = text.find("    #!/bin/sh\n    " + c.script);
    ASSERT_NE(from, std::string::npos);
    size_t to = text.find("exec vellamorinth\n", from);
    ASSERT_NE(to, std::string::npos);
    std::string script;
    std::istringstream block(text.substr(from, to + 18 - from));
    for (std::string line; std::getline(block, line);) script += line.substr(4) + "\n";
    // The board's tree here, and the program under test.
    for (size_t at; (at = script.find("/srv/bbs")) != std::string::npos;)
      script.replace(at, 8, board.path());
    script.replace(script.find("exec vellamorinth"), 17, std::string("exec ") + VELLA_BINARY);
    board.Write("bin/lucky", script);
    std::filesystem::permissions(board / "bin/lucky", std::filesystem::perms::owner_all);
    std::filesystem::remove(board / "work/vellamorinth.conf");
    if (!c.conf.empty()) board.Write("work/vellamorinth.conf", c.conf);
    std::filesystem::remove(board / "logs/vellamorinth.log");
    std::filesystem::remove(board / "work" / kWinnersFileName);
    board.Write(c.drop_file, DropFileLines(11, {{6, "Jane Doe"}, {7, "jd"}, {8, "10"}, {11, "3"}}));
    WriteRecord(99, 100);
    PlainRunOptions options{.args = c.args,
                            .cwd = board.path(),
                            .env = {},
                            .program = Path("bin/lucky"),
                            .clean_env = true};
    EXPECT_EQ(RunWithoutTerminal(options).exit_status, 0);
    EXPECT_EQ(Record().TotalCalls, 100);
    EXPECT_EQ(History(), std::vector<std::string>{"100\tThe Lucky Board\tJane Doe\tjd\t3"});
    EXPECT_NE(board.Read("logs/vellamorinth.log")
                  .find(R"(call 100: lucky call, caller "Jane Doe" (alias "jd", node 3))"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace vella::testing
