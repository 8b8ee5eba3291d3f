// Each board family's display directory as its documentation lays it out:
// the file the writing run writes, the one check foresees the board showing,
// and the removal at the lucky call, all by the real programs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella::testing {
namespace {

// "@" in a case's words stands for the drive's directory.
std::string OnDrive(std::string text, const std::string& drive) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + drive.size()))
    text.replace(at, 1, drive);
  return text;
}

TEST(BoardFamilyE2eTest, TheWriterWritesWhatCheckForesawAndTheLuckyCallRemovesIt) {
  struct Case {
    const char* name;
    const char* board;
    const char* directory;
    const char* hello;
    std::vector<std::string> boards_own;  // relative to the drive
    // What the writer adds: the screen, its twin, a kept copy.
    std::vector<std::string> written;
    std::string shows;  // check's words on what the board will show
    std::string warns;  // and the warning it must give; empty: none of the board's
  };
  const Case cases[] = {
      {"generic: a new name in the hello name's case",
       "generic",
       "C:\\DISP",
       "hello1",
       {"disp/HELLO2.BBS"},
       {"disp/hello1.bbs"},
       "an ANSI caller @/disp/hello1.bbs, a plain caller @/disp/hello1.bbs",
       ""},
      {"generic: the board's own screen at the name, kept and put back",
       "generic",
       "C:\\DISP",
       "hello1",
       {"disp/HELLO1.BBS"},
       {"work/VELLA-M.kept", "work/VELLA-M.kept/HELLO1.BBS"},
       "an ANSI caller @/disp/HELLO1.BBS, a plain caller @/disp/HELLO1.BBS",
       ""},
      {"wildcat",
       "wildcat",
       "C:\\WC30\\DISP",
       "HELLO1",
       {},
       {"wc30/disp/HELLO1.BBS"},
       "an ANSI caller @/wc30/disp/HELLO1.BBS, a plain caller @/wc30/disp/HELLO1.BBS",
       ""},
      {"wwiv: lower case, and its plain callers' own file",
       "wwiv",
       "C:\\WWIV\\GFILES",
       "LOGON",
       {"wwiv/gfiles/logon.msg", "wwiv/gfiles/welcome.ans"},
       {"wwiv/gfiles/logon.ans"},
       "an ANSI caller @/wwiv/gfiles/logon.ans, a plain caller @/wwiv/gfiles/logon.msg",
       "a caller without ANSI is shown @/wwiv/gfiles/logon.msg instead of the winning screen"},
      {"wwiv: a digit extension wins over every other",
       "wwiv",
       "C:\\WWIV\\GFILES",
       "logon",
       {"wwiv/gfiles/logon.0"},
       {"wwiv/gfiles/logon.ans"},
       "an ANSI caller @/wwiv/gfiles/logon.0, a plain caller @/wwiv/gfiles/logon.0",
       "are shown @/wwiv/gfiles/logon.0 instead of the winning screen"},
      {"synchronet: lower case",
       "synchronet",
       "C:\\SBBS\\TEXT\\MENU",
       "Logon",
       {"sbbs/text/menu/main.msg"},
       {"sbbs/text/menu/logon.msg"},
       "an ANSI caller @/sbbs/text/menu/logon.msg, a plain caller @/sbbs/text/menu/logon.msg",
       ""},
      {"synchronet: the override folder wins",
       "synchronet",
       "C:\\SBBS\\TEXT\\MENU",
       "logon",
       {"sbbs/mods/text/menu/logon.msg"},
       {"sbbs/text/menu/logon.msg"},
       "an ANSI caller @/sbbs/mods/text/menu/logon.msg, a plain caller "
       "@/sbbs/mods/text/menu/logon.msg",
       "are shown @/sbbs/mods/text/menu/logon.msg instead of the winning screen"},
      {"synchronet: a width variant wins for callers that wide",
       "synchronet",
       "C:\\SBBS\\TEXT\\MENU",
       "logon",
       {"sbbs/text/menu/logon.c80.msg"},
       {"sbbs/text/menu/logon.msg"},
       "an ANSI caller @/sbbs/text/menu/logon.c80.msg",
       "are shown @/sbbs/text/menu/logon.c80.msg instead of the winning screen"},
      {"synchronet: a language's folder",
       "synchronet",
       "C:\\SBBS\\TEXT\\MENU",
       "logon",
       {"sbbs/text/menu/spanish/logon.msg"},
       {"sbbs/text/menu/logon.msg"},
       "an ANSI caller @/sbbs/text/menu/logon.msg",
       "the callers of @/sbbs/text/menu/spanish (a language's or a theme's folder) are shown "
       "@/sbbs/text/menu/spanish/logon.msg"},
      {"mystic: lower case, and no plain file",
       "mystic",
       "C:\\MYSTIC\\THEMES\\DEFAULT\\TEXT",
       "LOGIN9",
       {"mystic/themes/default/text/login1.ans"},
       {"mystic/themes/default/text/login9.ans"},
       "an ANSI caller @/mystic/themes/default/text/login9.ans, a plain caller no file of the "
       "screen",
       "a caller without ANSI is shown no file of LOGIN9 on Mystic"},
      {"mystic: a numbered variant picked at random",
       "mystic",
       "C:\\MYSTIC\\THEMES\\DEFAULT\\TEXT",
       "login9",
       {"mystic/themes/default/text/login9.1.ans"},
       {"mystic/themes/default/text/login9.ans"},
       "an ANSI caller one of @/mystic/themes/default/text/login9.1.ans and "
       "@/mystic/themes/default/text/login9.ans at random",
       "the winning screen 1 time in 2; remove or rename "
       "@/mystic/themes/default/text/login9.1.ans"},
      {"enigma: the theme's folder, and the UTF-8 twin written",
       "enigma",
       "C:\\ENIGMA\\ART\\THEMES\\LUCIANO",
       "WELCOME",
       {"enigma/art/general/WELCOME1.ANS"},
       {"enigma/art/themes/luciano/WELCOME.ANS", "enigma/art/themes/luciano/WELCOME.utf8ans"},
       "an ANSI caller @/enigma/art/themes/luciano/WELCOME.ANS, a plain caller "
       "@/enigma/art/themes/luciano/WELCOME.ANS",
       ""},
      {"enigma: the board's own screen kept, the twin written beside it and both taken down",
       "enigma",
       "C:\\ENIGMA\\ART\\THEMES\\LUCIANO",
       "welcome",
       {"enigma/art/themes/luciano/WELCOME.ANS"},
       {"work/VELLA-M.kept", "work/VELLA-M.kept/WELCOME.ANS",
        "enigma/art/themes/luciano/welcome.utf8ans"},
       "an ANSI caller @/enigma/art/themes/luciano/WELCOME.ANS, a plain caller "
       "@/enigma/art/themes/luciano/WELCOME.ANS, a UTF-8 caller "
       "@/enigma/art/themes/luciano/welcome.utf8ans",
       ""},
      {"enigma: a numbered variant of another art type at random",
       "enigma",
       "C:\\ENIGMA\\ART\\THEMES\\LUCIANO",
       "WELCOME",
       {"enigma/art/themes/luciano/WELCOME2.ASC"},
       {"enigma/art/themes/luciano/WELCOME.ANS", "enigma/art/themes/luciano/WELCOME.utf8ans"},
       "an ANSI caller one of @/enigma/art/themes/luciano/WELCOME.ANS and "
       "@/enigma/art/themes/luciano/WELCOME2.ASC at random",
       "remove or rename @/enigma/art/themes/luciano/WELCOME2.ASC"},
      {"enigma: the board's own UTF-8 twin left alone",
       "enigma",
       "C:\\ENIGMA\\ART\\THEMES\\LUCIANO",
       "WELCOME",
       {"enigma/art/themes/luciano/WELCOME.utf8ans"},
       {"enigma/art/themes/luciano/WELCOME.ANS"},
       "an ANSI caller @/enigma/art/themes/luciano/WELCOME.ANS",
       "@/enigma/art/themes/luciano/WELCOME.utf8ans is the board's own: the writer leaves it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir drive;
    drive.MakeDirectory("work");
    for (const std::string& file : c.boards_own) {
      drive.MakeDirectory(file.substr(0, file.rfind('/')));
      drive.Write(file, "the board's own\r\n");
    }
    for (const std::string& file : c.written) {
      if (!file.starts_with("work/")) drive.MakeDirectory(file.substr(0, file.rfind('/')));
    }
    ConfigRecord record;
    record.DisplayDir = c.directory;
    record.HelloName = c.hello;
    record.TotalCalls = 98;
    record.LuckyCall = 100;
    drive.Write(RecordPath("work"), RecordFileBytes(record));
    std::vector<std::string> env = {"VELLAMORINTH_DRIVE_C=" + drive.path(),
                                    std::string("VELLAMORINTH_BOARD=") + c.board};
    auto run = [&](const char* program, std::vector<std::string> args) {
      return RunWithoutTerminal({.args = std::move(args),
                                 .cwd = drive / "work",
                                 .env = env,
                                 .program = program,
                                 .clean_env = true,
                                 .input = "x"});
    };

    PlainRun check = run(VELLA_SYSOP_BINARY, {"check"});
    EXPECT_NE(check.output.find(" will show " + OnDrive(c.shows, drive.path())), std::string::npos)
        << check.output;
    if (!c.warns.empty()) {
      EXPECT_NE(check.output.find(OnDrive(c.warns, drive.path())), std::string::npos)
          << check.output;
    }

    const std::set<std::string> before = drive.List();
    PlainRun writer = run(VELLA_BINARY, {});
    EXPECT_EQ(writer.exit_status, 0);
    std::set<std::string> up = before;
    for (const std::string& file : c.written) up.insert(file);
    up.insert("work/VELLA-M.dat");
    EXPECT_EQ(drive.List(), up);

    PlainRun lucky = run(VELLA_BINARY, {});
    EXPECT_EQ(lucky.exit_status, 0);
    EXPECT_EQ(drive.List(), before);
    for (const std::string& file : c.boards_own) EXPECT_EQ(drive.Read(file), "the board's own\r\n");
  }
}

// The sysop's change that takes the screen down takes its twin with it.
TEST(BoardFamilyE2eTest, ASetThatTakesTheScreenDownTakesItsTwin) {
  TempDir drive;
  drive.MakeDirectory("work");
  drive.MakeDirectory("enigma/art");
  drive.Write("enigma/art/WELCOME1.ANS", "the board's own\r\n");
  ConfigRecord record;
  record.DisplayDir = "C:\\ENIGMA\\ART";
  record.HelloName = "WELCOME";
  record.TotalCalls = 98;
  record.LuckyCall = 100;
  drive.Write(RecordPath("work"), RecordFileBytes(record));
  const std::set<std::string> before = drive.List();
  PlainRunOptions options{
      .cwd = drive / "work",
      .env = {"VELLAMORINTH_DRIVE_C=" + drive.path(), "VELLAMORINTH_BOARD=enigma"},
      .program = VELLA_BINARY,
      .clean_env = true,
      .input = "x"};
  EXPECT_EQ(RunWithoutTerminal(options).exit_status, 0);
  ASSERT_TRUE(drive.Exists("enigma/art/WELCOME.utf8ans"));
  options.program = VELLA_SYSOP_BINARY;
  options.args = {"set", "--force", "hello-name=LOGON"};
  PlainRun set = RunWithoutTerminal(options);
  EXPECT_EQ(set.exit_status, 0) << set.errors;
  EXPECT_NE(set.output.find("UTF-8 twin removed"), std::string::npos) << set.output;
  EXPECT_EQ(drive.List(), before);
}

}  // namespace
}  // namespace vella::testing
