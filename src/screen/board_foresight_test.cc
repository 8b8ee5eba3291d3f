#include "screen/board_foresight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/board.h"
#include "host/place.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::ScopedBoardSettings;
using testing::TempDir;

// A board's display directory as its documentation lays it out, the files
// each kind of caller is shown once the winning screen is up, and what check
// is to warn of (a piece of each warning, the file it names).
TEST(BoardForesightTest, WhatEachBoardShowsOnceTheScreenIsUp) {
  struct Case {
    const char* name;
    const char* board;
    const char* format;  // empty: the board's own
    const char* directory;
    const char* hello;
    std::vector<const char*> files;  // the board's, relative to the drive
    const char* ours;
    std::vector<const char*> ansi, plain;
    std::vector<const char*> warnings;
    int warning_count = -1;  // how many warnings there are; -1: not counted
  };
  const Case cases[] = {
      {"generic: ours alone",
       "generic",
       "",
       "C:\\DISP",
       "HELLO1",
       {"disp/HELLO2.BBS"},
       "disp/HELLO1.BBS",
       {"disp/HELLO1.BBS"},
       {"disp/HELLO1.BBS"},
       {}},
      {"wwiv: logon.ans for ANSI, the board's logon.msg for the others",
       "wwiv",
       "",
       "C:\\WWIV\\GFILES",
       "LOGON",
       {"wwiv/gfiles/logon.msg"},
       "wwiv/gfiles/logon.ans",
       {"wwiv/gfiles/logon.ans"},
       {"wwiv/gfiles/logon.msg"},
       {"a caller without ANSI is shown ", "wwiv/gfiles/logon.msg instead of the winning screen"}},
      {"wwiv: an upper-case file is not found",
       "wwiv",
       "",
       "C:\\WWIV\\GFILES",
       "LOGON",
       {"wwiv/gfiles/LOGON.ANS", "wwiv/gfiles/logon.msg"},
       "wwiv/gfiles/LOGON.ANS",
       {"wwiv/gfiles/logon.msg"},
       {"wwiv/gfiles/logon.msg"},
       {"WWIV looks for logon.ans in exactly that case; rename "}},
      {"wwiv: welcome.0 wins, and welcome is before login",
       "wwiv",
       "",
       "C:\\WWIV\\GFILES",
       "welcome",
       {"wwiv/gfiles/welcome.0"},
       "wwiv/gfiles/welcome.ans",
       {"wwiv/gfiles/welcome.0"},
       {"wwiv/gfiles/welcome.0"},
       {"welcome is a screen WWIV shows before login", "shown ", "wwiv/gfiles/welcome.0 instead"}},
      {"synchronet: the board's logon.ans for ANSI, the mods folder's for all",
       "synchronet",
       "",
       "C:\\SBBS\\TEXT\\MENU",
       "LOGON",
       {"sbbs/text/menu/logon.ans", "sbbs/mods/text/menu/logon.asc"},
       "sbbs/text/menu/logon.msg",
       {"sbbs/mods/text/menu/logon.asc"},
       {"sbbs/mods/text/menu/logon.asc"},
       {"sbbs/mods/text/menu/logon.asc instead of the winning screen"}},
      {"synchronet: a language's folder",
       "synchronet",
       "",
       "C:\\SBBS\\TEXT\\MENU",
       "logon",
       {"sbbs/text/menu/de/logon.msg"},
       "sbbs/text/menu/logon.msg",
       {"sbbs/text/menu/logon.msg"},
       {"sbbs/text/menu/logon.msg"},
       {"the callers of ", "sbbs/text/menu/de/logon.msg instead"}},
      {"mystic: random variants",
       "mystic",
       "",
       "C:\\MYSTIC\\THEMES\\DEFAULT\\TEXT",
       "login9",
       {"mystic/themes/default/text/login9.1.ans"},
       "mystic/themes/default/text/login9.ans",
       {"mystic/themes/default/text/login9.1.ans", "mystic/themes/default/text/login9.ans"},
       {},
       {"Mystic shows an ANSI caller one of 2 files at random, the winning screen 1 time in 2; "
        "remove or rename ",
        "login9.1.ans, or set VELLAMORINTH_SHOW=door",
        "a caller without ANSI is shown no file of login9"}},
      {"enigma: the stock numbered art, and the @-code form",
       "enigma",
       "at",
       "C:\\ENIGMA\\ART\\GENERAL",
       "WELCOME",
       {"enigma/art/general/WELCOME1.ANS", "enigma/art/themes/luciano/WELCOME.ANS"},
       "enigma/art/general/WELCOME.BBS",
       {"enigma/art/general/WELCOME1.ANS", "enigma/art/general/WELCOME.BBS"},
       {"enigma/art/general/WELCOME1.ANS", "enigma/art/general/WELCOME.BBS"},
       {"ENiGMA does not read the at form", "one of 2 files at random", "WELCOME1.ANS, or set",
        "themes/luciano/WELCOME.ANS instead"}},
      {"enigma: the board's own UTF-8 twin, said once",
       "enigma",
       "",
       "C:\\ENIGMA\\ART\\THEMES\\LUCIANO",
       "WELCOME",
       {"enigma/art/themes/luciano/WELCOME.utf8ans"},
       "enigma/art/themes/luciano/WELCOME.ANS",
       {"enigma/art/themes/luciano/WELCOME.ANS"},
       {"enigma/art/themes/luciano/WELCOME.ANS"},
       {"themes/luciano/WELCOME.utf8ans is the board's own: the writer leaves it"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir drive;
    for (const char* file : c.files) drive.Write(file, "the board's own\r\n");
    std::string parent = host::ParentDirectory(c.ours);
    drive.MakeDirectory(parent);
    std::vector<std::string> settings = {"VELLAMORINTH_DRIVE_C=" + drive.path(),
                                         std::string("VELLAMORINTH_BOARD=") + c.board};
    if (*c.format) settings.push_back(std::string("VELLAMORINTH_DISPLAY_FORMAT=") + c.format);
    ScopedBoardSettings scoped(settings);
    ConfigRecord record;
    record.DisplayDir = c.directory;
    record.HelloName = c.hello;
    Foresight sight = ForeseeDisplay(record, host::Board());

    auto paths = [&](const std::vector<const char*>& files) {
      std::vector<std::string> out;
      for (const char* file : files) out.push_back((drive / file).string());
      return out;
    };
    EXPECT_EQ(sight.ours, (drive / c.ours).string());
    EXPECT_EQ(sight.ansi, paths(c.ansi));
    EXPECT_EQ(sight.plain, paths(c.plain));
    std::string all;
    for (const BoardWarning& warning : sight.warnings) {
      EXPECT_FALSE(warning.advice.empty()) << warning.what;
      all += warning.what + "; " + warning.advice + "\n";
    }
    for (const char* piece : c.warnings) EXPECT_NE(all.find(piece), std::string::npos) << piece;
    if (c.warnings.empty()) {
      EXPECT_EQ(all, "");
    }
    if (c.warning_count >= 0) {
      EXPECT_EQ(sight.warnings.size(), static_cast<size_t>(c.warning_count)) << all;
    }
  }
}

}  // namespace
}  // namespace vella
