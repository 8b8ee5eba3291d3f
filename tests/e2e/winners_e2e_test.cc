// The companion on a board whose runs read a drop file: winners lists the
// history the real runs wrote (its JSON read by a JSON parser), show names
// the last winner and the lucky call the board moves on, and check says what
// a run would take from the drop file as it is now.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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
#include "support/temp_dir.h"

namespace vella::testing {
namespace {

std::string Door32(std::string_view name, std::string_view alias, int security, int node) {
  return DropFileLines(11, {{6, std::string(name)},
                            {7, std::string(alias)},
                            {8, std::to_string(security)},
                            {11, std::to_string(node)}});
}

class WinnersE2eTest : public ::testing::Test {
 protected:
  WinnersE2eTest() {
    board.MakeDirectory("work");
    board.MakeDirectory("bbs/disp");
    ConfigRecord record;
    record.BbsName = "The Lucky Board";
    record.SysopName = "Sam Sysop";
    record.DisplayDir = "C:\\BBS\\DISP";
    record.HelloName = "HELLO1";
    record.TotalCalls = 97;
    record.LuckyCall = 100;
    board.Write(RecordPath("work"), RecordFileBytes(record));
  }

  std::vector<std::string> Env(std::vector<std::string> extra = {}) const {
    extra.push_back("VELLAMORINTH_DRIVE_C=" + board.path());
    extra.push_back("VELLAMORINTH_DROP_FILE=" + (board / "node{node}/DOOR32.SYS").string());
    extra.push_back("VELLAMORINTH_LUCKY_EVERY=3");
    return extra;
  }
  // A call on `node` by `name`.
  void Call(std::string_view name, int node) const {
    board.Write("node" + std::to_string(node) + "/DOOR32.SYS",
                Door32(name, std::string(name.substr(0, 1)) + "x", 20, node));
    PlainRun run = RunWithoutTerminal({.cwd = board / "work",
                                       .env = Env({"VELLAMORINTH_NODE=" + std::to_string(node)}),
                                       .clean_env = true,
                                       .input = "x"});
    EXPECT_EQ(run.exit_status, 0);
  }
  PlainRun Sysop(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    return RunWithoutTerminal({.args = std::move(args),
                               .cwd = board / "work",
                               .env = Env(std::move(env)),
                               .program = VELLA_SYSOP_BINARY,
                               .clean_env = true});
  }
  // `json` read by Python's own parser, and `expression` of it printed.
  static std::string Parsed(const std::string& json, const std::string& expression) {
    PlainRun run = RunWithoutTerminal(
        {.args = {"-c", "import json, sys; d = json.load(sys.stdin); print(" + expression + ")"},
         .program = "/usr/bin/python3",
         .input = json});
    EXPECT_EQ(run.exit_status, 0) << run.errors << json;
    return run.output;
  }

  TempDir board;
};

TEST_F(WinnersE2eTest, TheHistoryOfTheRealRunsNewestFirst) {
  PlainRun none = Sysop({"winners"});
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_NE(none.output.find("no winners recorded"), std::string::npos) << none.output;
  EXPECT_EQ(Parsed(Sysop({"winners", "--json"}).output, "d['winners'], d['unreadable_lines']"),
            "[] 0\n");

  // Calls 98 to 103: 100 and 103 win, on nodes 2 and 1.
  Call("Ann", 1);
  Call("Bob", 2);
  Call("Cy Young", 2);
  Call("Dee", 1);
  Call("Eve", 2);
  Call("Fay Wray", 1);

  PlainRun listed = Sysop({"winners"});
  EXPECT_EQ(listed.exit_status, 0) << listed.errors;
  std::string text = listed.output;
  // The time after "at " varies; the rest is fixed.
  std::regex line(R"(call (\d+) at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d: (.*))");
  std::vector<std::string> calls;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(row, match, line)) << row;
    calls.push_back(match[1].str() + " " + match[2].str());
  }
  EXPECT_EQ(calls, (std::vector<std::string>{R"(103 "Fay Wray" (alias "Fx", node 1))",
                                             R"(100 "Cy Young" (alias "Cx", node 2))"}));

  std::string json = Sysop({"winners", "--json"}).output;
  EXPECT_EQ(Parsed(json,
                   "[(w['call'], w['real_name'], w['alias'], w['node'], w['board']) "
                   "for w in d['winners']]"),
            "[(103, 'Fay Wray', 'Fx', 1, 'The Lucky Board'), "
            "(100, 'Cy Young', 'Cx', 2, 'The Lucky Board')]\n");
  EXPECT_EQ(Parsed(json, "d['history'] == " + std::string("'") +
                             (board / "work" / kWinnersFileName).string() + "'"),
            "True\n");

  // show: the last winner, and the lucky call the board moves on.
  PlainRun show = Sysop({"show"});
  EXPECT_NE(show.output.find("Next lucky call:      each lucky call moves it on 3 calls "
                             "(VELLAMORINTH_LUCKY_EVERY)\n"),
            std::string::npos)
      << show.output;
  EXPECT_NE(show.output.find("Last winner:          call 103 at "), std::string::npos)
      << show.output;
  EXPECT_EQ(Parsed(Sysop({"show", "--json"}).output,
                   "d['lucky_call'], d['lucky_every'], d['last_winner']['real_name']"),
            "106 3 Fay Wray\n");

  // A history that is no regular file is said, and is a problem.
  std::filesystem::remove(board / "work" / kWinnersFileName);
  board.MakeDirectory(std::string("work/") + kWinnersFileName);
  PlainRun broken = Sysop({"winners"});
  EXPECT_EQ(broken.exit_status, 1);
  EXPECT_NE(broken.errors.find("vellamorinth-sysop: "), std::string::npos) << broken.errors;
}

TEST_F(WinnersE2eTest, CheckSaysWhatARunWouldTakeFromTheDropFile) {
  struct Case {
    const char* name;
    std::string bytes;  // node 1's DOOR32.SYS; empty: none
    std::string finding;
  } cases[] = {
      {"no drop file now", "",
       "ok: the drop file " + (board / "node1/DOOR32.SYS").string() +
           " is not there now: the board writes it for each call\n"},
      {"an ordinary caller", Door32("Jane Doe", "jd", 20, 1),
       "ok: the drop file " + (board / "node1/DOOR32.SYS").string() +
           R"( names caller "Jane Doe" (alias "jd", node 1), security level 20; a run would count the call)"
           "\n"},
      {"the sysop", Door32("sam sysop", "", 99, 1),
       "ok: the drop file " + (board / "node1/DOOR32.SYS").string() +
           R"( names caller "sam sysop" (node 1), security level 99; a run would not count the call: caller "sam sysop" (node 1) is the sysop (VELLAMORINTH_COUNT_SYSOP=yes counts the sysop's calls))"
           "\n"},
      {"an escape sequence in the name", Door32("Jane\x1B[2J", "", 20, 1),
       "warning: drop file " + (board / "node1/DOOR32.SYS").string() +
           R"(: a name holds control bytes ("Jane\x1B[2J"); a run counts such a call without its caller)"
           "\n"},
  };
  board.MakeDirectory("node1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(board / "node1/DOOR32.SYS");
    if (!c.bytes.empty()) board.Write("node1/DOOR32.SYS", c.bytes);
    PlainRun check = Sysop({"check"}, {"VELLAMORINTH_NODE=1", "TERM=dumb"});
    EXPECT_NE(check.output.find(c.finding), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("ok: each lucky call moves the lucky call on 3 calls"),
              std::string::npos);
    EXPECT_EQ(check.output.find('\x1B'), std::string::npos);
  }
  // Who does not count is known only from a drop file.
  PlainRun without = RunWithoutTerminal(
      {.args = {"check"},
       .cwd = board / "work",
       .env = {"VELLAMORINTH_DRIVE_C=" + board.path(), "VELLAMORINTH_MIN_SECURITY=10", "TERM=dumb"},
       .program = VELLA_SYSOP_BINARY,
       .clean_env = true});
  EXPECT_NE(without.output.find("warning: VELLAMORINTH_SKIP_CALLERS or VELLAMORINTH_MIN_SECURITY "
                                "is set, but no VELLAMORINTH_DROP_FILE"),
            std::string::npos)
      << without.output;
}

}  // namespace
}  // namespace vella::testing
