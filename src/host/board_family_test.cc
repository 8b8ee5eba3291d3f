#include "host/board_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vella::host {
namespace {

std::vector<std::string> Shown(const std::vector<BoardFile>& files) {
  std::vector<std::string> shown;
  for (const BoardFile& file : files) shown.push_back(file.Shown());
  return shown;
}

// Each family's documented lookup: the display directory (and the folders
// that win over it) as a board holds them, and the files a caller is shown.
TEST(BoardFamilyTest, TheFileEachBoardShowsFromItsFolders) {
  struct Case {
    const char* name;
    BoardFamily family;
    const char* hello;
    std::vector<FolderListing> folders;
    CallerTerminal caller;
    std::vector<std::string> shown;  // one of these at random
    std::vector<std::string> some_callers = {};
  };
  using F = BoardFamily;
  const Case cases[] = {
      {"generic: the name written, in any case",
       F::kGeneric,
       "HELLO1",
       {{"", {"hello1.bbs", "HELLO2.BBS"}}},
       CallerTerminal::kAnsi,
       {"hello1.bbs"}},
      {"wildcat: the name written",
       F::kWildcat,
       "HELLO1",
       {{"", {"HELLO1.BBS"}}},
       CallerTerminal::kPlain,
       {"HELLO1.BBS"}},

      {"wwiv: logon.ans for ANSI",
       F::kWwiv,
       "LOGON",
       {{"", {"logon.ans", "logon.msg"}}},
       CallerTerminal::kAnsi,
       {"logon.ans"}},
      {"wwiv: logon.msg for a plain caller",
       F::kWwiv,
       "logon",
       {{"", {"logon.ans", "logon.msg"}}},
       CallerTerminal::kPlain,
       {"logon.msg"}},
      {"wwiv: lower case only",
       F::kWwiv,
       "LOGON",
       {{"", {"LOGON.ANS", "logon.msg"}}},
       CallerTerminal::kAnsi,
       {"logon.msg"}},
      {"wwiv: a digit extension wins",
       F::kWwiv,
       "welcome",
       {{"", {"welcome.ans", "welcome.0", "welcome.1"}}},
       CallerTerminal::kAnsi,
       {"welcome.0", "welcome.1"}},

      {"synchronet: .ans before .msg",
       F::kSynchronet,
       "logon",
       {{"", {"logon.msg", "logon.ans"}}},
       CallerTerminal::kAnsi,
       {"logon.ans"}},
      {"synchronet: a plain caller's .msg",
       F::kSynchronet,
       "logon",
       {{"", {"logon.asc", "logon.ans", "logon.msg"}}},
       CallerTerminal::kPlain,
       {"logon.msg"}},
      {"synchronet: an 80-column variant",
       F::kSynchronet,
       "logon",
       {{"", {"logon.msg", "logon.80col.msg", "logon.40col.msg"}}},
       CallerTerminal::kPlain,
       {"logon.80col.msg"}},
      {"synchronet: a minimum width",
       F::kSynchronet,
       "logon",
       {{"", {"logon.msg", "logon.c40.msg", "logon.c132.msg"}}},
       CallerTerminal::kAnsi,
       {"logon.c40.msg"}},
      {"synchronet: other widths do not count",
       F::kSynchronet,
       "logon",
       {{"", {"logon.msg", "logon.40col.msg", "logon.c132.msg"}}},
       CallerTerminal::kAnsi,
       {"logon.msg"}},
      {"synchronet: the mods folder wins",
       F::kSynchronet,
       "LOGON",
       {{"", {"logon.msg"}}, {"../../mods/text/menu", {"logon.asc"}}},
       CallerTerminal::kAnsi,
       {"../../mods/text/menu/logon.asc"}},
      {"synchronet: a language's folder, for its callers",
       F::kSynchronet,
       "logon",
       {{"", {"logon.msg"}}, {"de", {"logon.ans"}}},
       CallerTerminal::kAnsi,
       {"logon.msg"},
       {"de/logon.ans"}},

      {"mystic: numbered variants at random",
       F::kMystic,
       "test",
       {{"", {"test.ans", "test.1.ans", "test.2.ans", "test.asc"}}},
       CallerTerminal::kAnsi,
       {"test.ans", "test.1.ans", "test.2.ans"}},
      {"mystic: the older numbered extensions",
       F::kMystic,
       "test",
       {{"", {"test.ans", "test.an1", "test.an2", "test.an0"}}},
       CallerTerminal::kAnsi,
       {"test.ans", "test.an1", "test.an2"}},
      {"mystic: .asc when no .ans",
       F::kMystic,
       "TEST",
       {{"", {"test.asc"}}},
       CallerTerminal::kAnsi,
       {"test.asc"}},
      {"mystic: extensions in lower case",
       F::kMystic,
       "test",
       {{"", {"test.ANS"}}},
       CallerTerminal::kAnsi,
       {}},
      {"mystic: .asc for a plain caller",
       F::kMystic,
       "test",
       {{"", {"test.ans", "test.asc"}}},
       CallerTerminal::kPlain,
       {"test.asc"}},

      {"enigma: every numbered one at random",
       F::kEnigma,
       "WELCOME",
       {{"", {"WELCOME.ANS", "WELCOME1.ANS", "WELCOME2.ANS", "WELCOMEX.ANS"}}},
       CallerTerminal::kAnsi,
       {"WELCOME.ANS", "WELCOME1.ANS", "WELCOME2.ANS"}},
      {"enigma: every art type",
       F::kEnigma,
       "WELCOME",
       {{"", {"WELCOME.BBS", "welcome.ans", "WELCOME.utf8ans"}}},
       CallerTerminal::kAnsi,
       {"welcome.ans", "WELCOME.BBS"}},
      {"enigma: the UTF-8 twin first",
       F::kEnigma,
       "WELCOME",
       {{"", {"WELCOME.ANS", "WELCOME.utf8ans"}}},
       CallerTerminal::kUtf8,
       {"WELCOME.utf8ans"}},
      {"enigma: a theme's art, for its callers",
       F::kEnigma,
       "WELCOME",
       {{"", {"WELCOME.ANS"}}, {"../themes/luciano_blocktronics", {"WELCOME1.ANS"}}},
       CallerTerminal::kAnsi,
       {"WELCOME.ANS"},
       {"../themes/luciano_blocktronics/WELCOME1.ANS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardFamilyRow& row = FamilyRow(c.family);
    std::string extension(FamilyExtension(row, row.format));
    EXPECT_EQ(Shown(ShownFiles(row, c.hello, extension, c.folders, c.caller)), c.shown);
    EXPECT_EQ(Shown(SomeCallersFiles(row, c.hello, extension, c.folders, c.caller)),
              c.some_callers);
  }
}

TEST(BoardFamilyTest, NewNamesInTheBoardsLetterCase) {
  struct Case {
    BoardFamily family;
    const char* hello;
    DisplayFormat format;
    const char* name;
  };
  using F = BoardFamily;
  using D = DisplayFormat;
  const Case cases[] = {
      {F::kGeneric, "HELLO1", D::kAt, "HELLO1.BBS"},
      {F::kGeneric, "hello1", D::kAt, "hello1.bbs"},  // the hello name's case decides
      {F::kGeneric, "Hello1", D::kAnsi, "Hello1.ANS"},
      {F::kGeneric, "12345", D::kAt, "12345.BBS"},  // no letters: the extension's own
      {F::kWildcat, "logon", D::kAt, "logon.bbs"},
      {F::kWwiv, "LOGON", D::kAnsi, "logon.ans"},
      {F::kWwiv, "LOGON", D::kPlain, "logon.msg"},
      {F::kSynchronet, "Logon", D::kCtrlA, "logon.msg"},
      {F::kMystic, "LOGIN9", D::kAnsi, "login9.ans"},
      {F::kEnigma, "WELCOME", D::kAnsi, "WELCOME.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardFamilyRow& row = FamilyRow(c.family);
    EXPECT_EQ(NewDisplayName(row, c.hello, FamilyExtension(row, c.format)), c.name);
  }
}

TEST(BoardFamilyTest, EveryRowIsWhole) {
  for (const BoardFamilyRow& row : kBoardFamilies) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BoardFamilyNamed(row.name), row.family);
    EXPECT_EQ(&FamilyRow(row.family), &row);
    EXPECT_TRUE(Reads(row, row.format));
    EXPECT_FALSE(row.hook.empty());
    EXPECT_FALSE(row.suits.empty());
    EXPECT_FALSE(row.hello_name.empty());
    for (std::string_view screen : row.pre_login) EXPECT_TRUE(IsPreLoginScreen(row, screen));
  }
  EXPECT_EQ(BoardFamilyNamed("Synchronet"), BoardFamily::kSynchronet);
  EXPECT_EQ(BoardFamilyNamed("pcboard"), std::nullopt);
}

}  // namespace
}  // namespace vella::host
