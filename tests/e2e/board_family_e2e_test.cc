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

TEST(BoardFamilyE2eTest, TheWriterWritesWhatCheckForesawAndTheLuckyCallRemovesIt) {
  struct Case {
    const char* board;
    const char* directory;
    const char* hello;
    std::vector<std::string> boards_own;  // relative to the drive
    std::vector<std::string> written;     // the screen, and its twin
    std::string ansi_shown, plain_shown;  // as check says
  };
  const Case cases[] = {
      {"generic",
       "C:\\DISP",
       "hello1",
       {"disp/HELLO2.BBS"},
       {"disp/hello1.bbs"},
       "disp/hello1.bbs",
       "disp/hello1.bbs"},
      {"wildcat",
       "C:\\WC30\\DISP",
       "HELLO1",
       {},
       {"wc30/disp/HELLO1.BBS"},
       "wc30/disp/HELLO1.BBS",
       "wc30/disp/HELLO1.BBS"},
      {"wwiv",
       "C:\\WWIV\\GFILES",
       "LOGON",
       {"wwiv/gfiles/logon.msg", "wwiv/gfiles/welcome.ans"},
       {"wwiv/gfiles/logon.ans"},
       "wwiv/gfiles/logon.ans",
       "wwiv/gfiles/logon.msg"},
      {"synchronet",
       "C:\\SBBS\\TEXT\\MENU",
       "Logon",
       {"sbbs/text/menu/main.msg"},
       {"sbbs/text/menu/logon.msg"},
       "sbbs/text/menu/logon.msg",
       "sbbs/text/menu/logon.msg"},
      {"mystic",
       "C:\\MYSTIC\\THEMES\\DEFAULT\\TEXT",
       "LOGIN9",
       {"mystic/themes/default/text/login1.ans"},
       {"mystic/themes/default/text/login9.ans"},
       "mystic/themes/default/text/login9.ans",
       "no file of the screen"},
      {"enigma",
       "C:\\ENIGMA\\ART\\THEMES\\LUCIANO",
       "WELCOME",
       {"enigma/art/general/WELCOME1.ANS"},
       {"enigma/art/themes/luciano/WELCOME.ANS", "enigma/art/themes/luciano/WELCOME.utf8ans"},
       "enigma/art/themes/luciano/WELCOME.ANS",
       "enigma/art/themes/luciano/WELCOME.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    TempDir drive;
    drive.MakeDirectory("work");
    std::string display = c.written[0].substr(0, c.written[0].rfind('/'));
    drive.MakeDirectory(display);
    for (const std::string& file : c.boards_own) drive.Write(file, "the board's own\r\n");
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
    auto path = [&](const std::string& shown) {
      return shown.find('/') == std::string::npos ? shown : (drive / shown).string();
    };

    PlainRun check = run(VELLA_SYSOP_BINARY, {"check"});
    EXPECT_NE(check.output.find("will show an ANSI caller " + path(c.ansi_shown) +
                                ", a plain caller " + path(c.plain_shown)),
              std::string::npos)
        << check.output;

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
  }
}

}  // namespace
}  // namespace vella::testing
