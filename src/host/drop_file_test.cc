#include "host/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "host/board.h"
#include "support/drop_file_lines.h"
#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::TempDir;

using testing::DropFileLines;

BoardSettings Settings(std::vector<std::string> entries) {
  std::vector<const char*> environment;
  for (const std::string& entry : entries) environment.push_back(entry.c_str());
  environment.push_back(nullptr);
  return ReadBoardSettings(environment.data(), "/nonexistent");
}

TEST(DropFileTest, EachLayoutIsToldApartByItsNameInAnyLetterCase) {
  struct Case {
    std::string_view name;
    std::string_view layout;  // empty: none
    std::optional<int> node;
  } cases[] = {
      {"DOOR.SYS", "DOOR.SYS", {}},
      {"door.sys", "DOOR.SYS", {}},
      {"Door32.Sys", "DOOR32.SYS", {}},
      {"DORINFO1.DEF", "DORINFOn.DEF", 1},
      {"dorinfo9.def", "DORINFOn.DEF", 9},
      {"DORINFOa.DEF", "DORINFOn.DEF", 10},
      {"DORINFOF.DEF", "DORINFOn.DEF", 15},
      {"chain.txt", "CHAIN.TXT", {}},
      {"DORINFO0.DEF", "", {}},
      {"DORINFOG.DEF", "", {}},
      {"DORINFO.DEF", "", {}},
      {"DORINFOn.DEF", "", {}},
      {"DOOR.SYS.bak", "", {}},
      {"EXITINFO.BBS", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<int> node = 99;
    const DropFileLayout* layout = DropFileLayoutNamed(c.name, &node);
    EXPECT_EQ(layout ? layout->name : "", c.layout);
    EXPECT_EQ(node, c.node);
  }
}

TEST(DropFileTest, TheCallerOfEachLayoutAndWhatIsNoCaller) {
  const DropFileLayout& door = kDropFileLayouts[0];
  const DropFileLayout& door32 = kDropFileLayouts[1];
  const DropFileLayout& dorinfo = kDropFileLayouts[2];
  const DropFileLayout& chain = kDropFileLayouts[3];
  struct Case {
    const char* name;
    const DropFileLayout& layout;
    std::string text;
    std::string caller;  // CallerText; empty: none
    int32_t security = 0;
    std::string problem = "";
  } cases[] = {
      {"DOOR.SYS, 52 lines, CR LF", door,
       DropFileLines(52, {{4, "2"}, {10, "Jane Doe"}, {15, "110"}, {36, "jd"}}),
       R"("Jane Doe" (alias "jd", node 2))", 110},
      {"DOOR.SYS, LF alone, blanks around", door,
       DropFileLines(52, {{4, " 3 "}, {10, "  Jane Doe \t"}, {15, " 20"}, {36, " jd "}}, "\n"),
       R"("Jane Doe" (alias "jd", node 3))", 20},
      {"DOOR.SYS of 31 lines: no alias", door,
       DropFileLines(31, {{4, "1"}, {10, "Rick Greer"}, {15, "5"}}), R"("Rick Greer" (node 1))", 5},
      {"DOOR32.SYS", door32, DropFileLines(11, {{6, "Jane Doe"}, {7, "jd"}, {8, "255"}, {11, "7"}}),
       R"("Jane Doe" (alias "jd", node 7))", 255},
      {"a node beyond any board's: the board's own", door32,
       DropFileLines(11, {{6, "Jane Doe"}, {8, "10"}, {11, "222217"}}), R"("Jane Doe" (node 4))",
       10},
      {"DOOR32.SYS with no last line end", door32,
       "2\r\n0\r\n0\r\nBBS\r\n1\r\nJane Doe\r\njd\r\n10\r\n60\r\n1\r\n7",
       R"("Jane Doe" (alias "jd", node 7))", 10},
      {"DORINFO: first and last name, node from the name", dorinfo,
       DropFileLines(13, {{7, "JANE"}, {8, "DOE"}, {11, "30"}, {13, "-1"}}),
       R"("JANE DOE" (node 4))", 30},
      {"DORINFO with the alias as the first name alone", dorinfo,
       DropFileLines(12, {{7, "jd"}, {8, ""}, {11, "30"}}), R"("jd" (node 4))", 30},
      {"CHAIN.TXT", chain, DropFileLines(31, {{2, "EDITOR"}, {3, "Bob Marx"}, {11, "255"}}),
       R"("Bob Marx" (alias "EDITOR", node 4))", 255},
      {"a DOS end of file after the last line", chain,
       DropFileLines(11, {{2, "EDITOR"}, {3, "Bob Marx"}, {11, "9"}}) + "\x1A\x1A garbage\0",
       R"("Bob Marx" (alias "EDITOR", node 4))", 9},
      {"code page 437", door32, DropFileLines(11, {{6, "J\x94rg M\x81ller"}, {8, "1"}, {11, "2"}}),
       R"("Jörg Müller" (node 2))", 1},
      {"UTF-8", door32, DropFileLines(11, {{6, "Jörg Müller"}, {7, "Ω"}, {8, "1"}, {11, "2"}}),
       R"("Jörg Müller" (alias "Ω", node 2))", 1},
      {"short", door, DropFileLines(14, {{10, "Jane Doe"}}), "", 0,
       "has 14 lines, fewer than the 15 of DOOR.SYS"},
      {"empty", door32, "", "", 0, "has 0 lines, fewer than the 11 of DOOR32.SYS"},
      {"binary", door32, DropFileLines(11, {{6, "Jane"}, {8, "1"}}) + std::string("\0\x01\x02", 3),
       "", 0, "holds a NUL byte: not a text file"},
      {"an escape sequence in a name", door,
       DropFileLines(52, {{10, "Jane\x1B[2J\x1B]0;owned\x07"}, {15, "1"}}), "", 0,
       R"(a name holds control bytes ("Jane\x1B[2J\x1B]0;owned\x07"))"},
      {"a C1 control in a UTF-8 alias", door32,
       DropFileLines(11, {{6, "Jane"},
                          {7,
                           "j\xC2\x9B"
                           "2J"},
                          {8, "1"}}),
       "", 0, R"(a name holds control bytes ("Jane", alias "j\xC2\x9B2J"))"},
      {"no name", door32, DropFileLines(11, {{6, "  "}, {7, "jd"}, {8, "1"}}), "", 0,
       "line 6 names no caller"},
      {"a security level that is no number", chain, DropFileLines(11, {{3, "Bob"}, {11, "lots"}}),
       "", 0, R"(line 11, the security level, is "lots", not a whole number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropFileReading reading = ParseDropFile(c.layout, c.text, 4);
    EXPECT_EQ(reading.caller ? CallerText(*reading.caller) : "", c.caller);
    if (reading.caller) {
      EXPECT_EQ(reading.caller->security, c.security);
    }
    EXPECT_EQ(reading.problem, c.problem);
  }
}

TEST(DropFileTest, OnlyARegularFileInItsDirectoryAndNoMoreThanTheLimit) {
  TempDir dir;
  const std::string door32 = DropFileLines(11, {{6, "Jane Doe"}, {7, "jd"}, {8, "10"}, {11, "2"}});
  dir.Write("node2/door32.sys", door32);  // lower case, as boards on Linux write it
  dir.Write("node3/real.txt", door32);
  std::filesystem::create_symlink("real.txt", dir / "node3/DOOR32.SYS");
  dir.Write("secret/DOOR32.SYS", door32);
  dir.MakeDirectory("node4");
  std::filesystem::create_symlink(dir / "secret/DOOR32.SYS", dir / "node4/DOOR32.SYS");
  dir.MakeDirectory("node5");
  ASSERT_EQ(mkfifo((dir / "node5/DOOR32.SYS").c_str(), 0600), 0);
  dir.Write("node6/DOOR32.SYS", door32 + std::string(kDropFileLimit, 'x'));
  dir.MakeDirectory("node7/DOOR32.SYS");
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::string problem;  // empty: Jane Doe
  } cases[] = {
      {"another letter case", {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node2/DOOR32.SYS"}, ""},
      {"{node}",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node{node}/DOOR32.SYS", "VELLAMORINTH_NODE=2"},
       ""},
      {"a link beside it", {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node3/DOOR32.SYS"}, ""},
      {"{node} without a node",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node{node}/DOOR32.SYS"},
       "drop file " + dir.path() +
           "/node{node}/DOOR32.SYS: it names {node}, and no "
           "VELLAMORINTH_NODE is in use"},
      {"missing",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node1/DOOR32.SYS"},
       "drop file " + dir.path() + "/node1/DOOR32.SYS: No such file or directory"},
      {"a link out of its directory",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node4/DOOR32.SYS"},
       "drop file " + dir.path() + "/node4/DOOR32.SYS: a link that leads out of its directory"},
      {"a FIFO",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node5/DOOR32.SYS"},
       "drop file " + dir.path() + "/node5/DOOR32.SYS: not a regular file"},
      {"huge",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node6/DOOR32.SYS"},
       "drop file " + dir.path() + "/node6/DOOR32.SYS: larger than 8 KiB: not a drop file"},
      {"a directory",
       {"VELLAMORINTH_DROP_FILE=" + dir.path() + "/node7/DOOR32.SYS"},
       "drop file " + dir.path() + "/node7/DOOR32.SYS: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardSettings settings = Settings(c.settings);
    ASSERT_EQ(SettingProblems(settings), std::vector<std::string>{});
    DropFileReading reading = ReadDropFile(settings);
    EXPECT_EQ(reading.problem, c.problem);
    EXPECT_EQ(reading.caller ? CallerText(*reading.caller) : "",
              c.problem.empty() ? R"("Jane Doe" (alias "jd", node 2))" : "");
  }
}

TEST(DropFileTest, ADorinfoFilesNodeIsTheWrappersBeforeItsNames) {
  TempDir dir;
  dir.Write("node5/DORINFO1.DEF", DropFileLines(13, {{7, "JANE"}, {8, "DOE"}, {11, "10"}}));
  const std::string setting = "VELLAMORINTH_DROP_FILE=" + dir.path() + "/node5/DORINFO1.DEF";
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::string caller;
  } cases[] = {
      {"the name's", {setting}, R"("JANE DOE" (node 1))"},
      {"the wrapper's", {setting, "VELLAMORINTH_NODE=5"}, R"("JANE DOE" (node 5))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropFileReading reading = ReadDropFile(Settings(c.settings));
    ASSERT_TRUE(reading.caller) << reading.problem;
    EXPECT_EQ(CallerText(*reading.caller), c.caller);
  }
}

TEST(DropFileTest, TheCallsThatDoNotCount) {
  const Caller jane{.real_name = "Jane Doe", .alias = "jd", .node = 1, .security = 20};
  struct Case {
    const char* name;
    Caller caller;
    std::string sysop;  // the record's field, blank-padded
    std::vector<std::string> settings;
    std::string why;  // empty: counted
  } cases[] = {
      {"an ordinary caller", jane, "John Smith                              ", {}, ""},
      {"the sysop, letters and blanks aside",
       jane,
       "  JANE doe                              ",
       {},
       R"(caller "Jane Doe" (alias "jd", node 1) is the sysop (VELLAMORINTH_COUNT_SYSOP=yes counts the sysop's calls))"},
      {"the sysop by alias",
       jane,
       "JD",
       {},
       R"(caller "Jane Doe" (alias "jd", node 1) is the sysop (VELLAMORINTH_COUNT_SYSOP=yes counts the sysop's calls))"},
      {"the sysop counted", jane, "Jane Doe", {"VELLAMORINTH_COUNT_SYSOP=YES"}, ""},
      {"a record never set up",
       Caller{.real_name = "x", .alias = "", .node = {}, .security = 0},
       std::string(40, '\0'),
       {},
       ""},
      {"a skipped name",
       jane,
       "John Smith",
       {"VELLAMORINTH_SKIP_CALLERS=Guest, jane doe ,"},
       R"(caller "Jane Doe" (alias "jd", node 1) is one of VELLAMORINTH_SKIP_CALLERS)"},
      {"below the least security level",
       jane,
       "John Smith",
       {"VELLAMORINTH_MIN_SECURITY=21"},
       R"(caller "Jane Doe" (alias "jd", node 1) has security level 20, below VELLAMORINTH_MIN_SECURITY=21)"},
      {"at the least security level", jane, "John Smith", {"VELLAMORINTH_MIN_SECURITY=20"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardSettings settings = Settings(c.settings);
    ASSERT_EQ(SettingProblems(settings), std::vector<std::string>{});
    EXPECT_EQ(WhyNotCounted(c.caller, c.sysop, settings).value_or(""), c.why);
  }
}

TEST(DropFileTest, TheSettingsRefuseWhatARunCannotUse) {
  BoardSettings settings = Settings({
      "VELLAMORINTH_DROP_FILE=/bbs/node1/EXITINFO.BBS",
      "VELLAMORINTH_NODE=1/../../etc",
      "VELLAMORINTH_COUNT_SYSOP=sometimes",
      "VELLAMORINTH_MIN_SECURITY=-5",
      "VELLAMORINTH_LUCKY_EVERY=1",
  });
  EXPECT_EQ(settings.drop_file, "");
  EXPECT_EQ(settings.node, std::nullopt);
  EXPECT_FALSE(settings.count_sysop);
  EXPECT_EQ(settings.min_security, std::nullopt);
  EXPECT_EQ(settings.lucky_every, 0);
  std::vector<std::string> problems = SettingProblems(settings);
  ASSERT_EQ(problems.size(), 5u);
  EXPECT_EQ(problems[0],
            "VELLAMORINTH_DROP_FILE=/bbs/node1/EXITINFO.BBS (environment) is ignored: not a path "
            "to DOOR.SYS, DOOR32.SYS, DORINFOn.DEF or CHAIN.TXT; none is used");
  EXPECT_EQ(problems[4],
            "VELLAMORINTH_LUCKY_EVERY=1 (environment) is ignored: not a whole number of calls "
            "from 2 to 1000000000; never is used");

  settings = Settings({"VELLAMORINTH_DROP_FILE=/bbs/node{node}/DORINFO{node}.DEF",
                       "VELLAMORINTH_NODE=12", "VELLAMORINTH_LUCKY_EVERY=500"});
  EXPECT_EQ(SettingProblems(settings), std::vector<std::string>{});
  EXPECT_EQ(settings.node, 12);
  EXPECT_EQ(settings.lucky_every, 500);
  // The run's own node names no DORINFO file of one letter.
  EXPECT_EQ(ReadDropFile(settings).problem,
            "drop file /bbs/node12/DORINFO12.DEF: not the name of a drop file this program reads");
}

}  // namespace
}  // namespace vella::host
