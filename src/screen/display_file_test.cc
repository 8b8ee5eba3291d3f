#include "screen/display_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/failure.h"
#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/console_fixture.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::ScopedBoardSettings;
using testing::ScopedEnv;
using testing::TempDir;

class DisplayFileTest : public ConsoleTest {
 protected:
  DisplayFileTest() { Config = ConfigRecord{}; }
  ~DisplayFileTest() override { Config = ConfigRecord{}; }
};

TEST_F(DisplayFileTest, BuildsTheNameFromTheTrimmedFields) {
  struct Case {
    std::string directory;
    std::string hello;
    std::string name;
  };
  const Case cases[] = {
      {"C:\\BBS\\DISP", "HELLO1  ", "C:\\BBS\\DISP\\HELLO1.BBS"},
      {"C:\\BBS\\DISP\\", "HELLO1  ", "C:\\BBS\\DISP\\HELLO1.BBS"},
      {"   C:\\BBS\\DISP", "HELLO1  ", "C:\\BBS\\DISP\\HELLO1.BBS"},
      {"C:\\BBS\\DISP   ", "  HELLO1", "C:\\BBS\\DISP\\HELLO1.BBS"},
      {"C:", "HELLO1", "C:\\HELLO1.BBS"},
      {"C:\\", "HELLO1", "C:\\HELLO1.BBS"},
      {"C:\\MY DISP", "HELLO1", "C:\\MY DISP\\HELLO1.BBS"},
      {"c:\\bbs\\disp", "hello1", "c:\\bbs\\disp\\hello1.bbs"},  // the hello name's case
      {"C:\\BBS/", "HELLO1", "C:\\BBS/\\HELLO1.BBS"},
      {"/srv/bbs/disp", "HELLO1", "/srv/bbs/disp\\HELLO1.BBS"},
      {"\tC:\\DISP\t", "HELLO1", "\tC:\\DISP\t\\HELLO1.BBS"},  // tabs are not blanks
      {std::string("C:\\DISP\0", 8), "HELLO1", std::string("C:\\DISP\0\\HELLO1.BBS", 19)},
      {std::string(40, 'D'), "HELLO1", std::string(40, 'D') + "\\HELLO1.BBS"},
      {"C:\\DISP", "12345678", "C:\\DISP\\12345678.BBS"},
      {"C:\\DISP", "A B", "C:\\DISP\\A B.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory + "|" + c.hello);
    Config.DisplayDir = c.directory;
    Config.HelloName = c.hello;
    EXPECT_EQ(DisplayFilePath(), c.name);
  }
  // Fields no setup run wrote hold NUL bytes, which are part of the name.
  Config = ConfigRecord{};
  Config.HelloName = "HELLO1";
  EXPECT_EQ(DisplayFilePath(), std::string(40, '\0') + "\\HELLO1.BBS");
}

TEST_F(DisplayFileTest, TheExtensionIsTheBoardsFormats) {
  Config.DisplayDir = "C:\\DISP";
  Config.HelloName = "HELLO1";
  const std::vector<std::string> cases[] = {
      {},
      {"VELLAMORINTH_DISPLAY_FORMAT=ansi"},
      {"VELLAMORINTH_DISPLAY_FORMAT=ctrl-a"},
      {"VELLAMORINTH_DISPLAY_FORMAT=plain", "VELLAMORINTH_DISPLAY_EXTENSION=gr1"}};
  const char* names[] = {"C:\\DISP\\HELLO1.BBS", "C:\\DISP\\HELLO1.ANS", "C:\\DISP\\HELLO1.MSG",
                         "C:\\DISP\\HELLO1.gr1"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(names[i]);
    testing::ScopedBoardSettings board(cases[i]);
    EXPECT_EQ(DisplayFilePath(), names[i]);
  }
}

TEST_F(DisplayFileTest, EmptyFieldsAndWildcardsFail) {
  struct Case {
    std::string directory;
    std::string hello;
  };
  const Case cases[] = {
      {std::string(40, ' '), "HELLO1"},
      {"", "HELLO1"},
      {"C:\\DISP", ""},
      {"C:\\DISP", "        "},
      {"C:\\DISP", "*"},
      {"C:\\DISP", "HELLO?"},
      {"C:\\DISP", "*.*"},
      {std::string(40, ' '), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory + "|" + c.hello);
    Config.DisplayDir = c.directory;
    Config.HelloName = c.hello;
    try {
      DisplayFilePath();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kOther);
    }
  }
}

class RemovalTest : public DisplayFileTest {
 protected:
  TempDir disk;
  ScopedBoardSettings drive{{"VELLAMORINTH_DRIVE_C=" + disk.path()}};
  ScopedEnv no_comspec{"COMSPEC", nullptr};
};

TEST_F(RemovalTest, DeletesTheOneDisplayFile) {
  Config.DisplayDir = "C:\\BBS\\DISP";
  Config.HelloName = "HELLO1";
  disk.Write("bbs/disp/hello1.bbs", WinningScreenBytes(Config));
  disk.Write("bbs/disp/hello2.bbs", "x");
  disk.Write("bbs/disp/hello1.txt", "x");
  RemoveWinningScreen();
  EXPECT_FALSE(disk.Exists("bbs/disp/hello1.bbs"));
  EXPECT_TRUE(disk.Exists("bbs/disp/hello2.bbs"));
  EXPECT_TRUE(disk.Exists("bbs/disp/hello1.txt"));
  EXPECT_EQ(RowText(1, 1, 14), std::string(14, ' '));

  RemoveWinningScreen();  // already gone: the interpreter says so, no failure
  EXPECT_EQ(RowText(1, 1, 14), "File not found");

  // Not the winning screen (its writer failed, or the sysop's own came
  // back): the run's own del leaves it.
  disk.Write("bbs/disp/hello1.bbs", "the board's own");
  RemoveWinningScreen();
  EXPECT_EQ(disk.Read("bbs/disp/hello1.bbs"), "the board's own");
}

TEST_F(RemovalTest, AWildcardOrEmptyNameDeletesNothing) {
  disk.Write("disp/hello1.bbs", "x");
  disk.Write("disp/*.bbs", "x");
  Config.DisplayDir = "C:\\DISP";
  for (const char* hello : {"*", "HELLO?", "", "?"}) {
    SCOPED_TRACE(hello);
    Config.HelloName = hello;
    EXPECT_THROW(RemoveWinningScreen(), Failure);
  }
  EXPECT_TRUE(disk.Exists("disp/hello1.bbs"));
  EXPECT_TRUE(disk.Exists("disp/*.bbs"));
}

}  // namespace
}  // namespace vella
