#include "host/board_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/board.h"
#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::TempDir;

BoardSettings Read(std::vector<std::string> environment, const TempDir& dir) {
  std::vector<const char*> entries;
  for (const std::string& entry : environment) entries.push_back(entry.c_str());
  entries.push_back(nullptr);
  return ReadBoardSettings(entries.data(), dir.path());
}

TEST(BoardSettingsTest, TheEnvironmentWinsOverTheFileLineByLine) {
  TempDir dir;
  dir.Write(kBoardSettingsFile,
            "# the board's settings\n"
            "\n"
            "  VELLAMORINTH_DRIVE_C = /srv/c  \r\n"
            "VELLAMORINTH_DRIVE_D=/srv/d\n"
            "\t# VELLAMORINTH_LOG=/commented/out\n"
            "VELLAMORINTH_LOCK_SECONDS=5\n"
            "VELLAMORINTH_DISPLAY_FORMAT=ANSI\n"
            "VELLAMORINTH_CHARSET=latin1\n"
            "VELLAMORINTH_DISPLAY_EXTENSION=txt");
  BoardSettings settings = Read({"PATH=/bin", "VELLAMORINTH_DRIVE_D=/env/d",
                                 "VELLAMORINTH_LOCK_SECONDS=", "VELLAMORINTH_CHARSET=cp437"},
                                dir);
  EXPECT_EQ(SettingProblems(settings), std::vector<std::string>{});
  ASSERT_NE(settings.Drive('C'), nullptr);
  EXPECT_EQ(*settings.Drive('C'), "/srv/c");
  EXPECT_EQ(*settings.Drive('D'), "/env/d");
  EXPECT_EQ(settings.Drive('E'), nullptr);
  EXPECT_EQ(settings.log, "");
  EXPECT_EQ(settings.lock_limit, std::chrono::seconds(5));  // an empty variable is unset
  EXPECT_EQ(settings.charset, Charset::kCp437);
  EXPECT_EQ(settings.display_format, DisplayFormat::kAnsi);
  EXPECT_EQ(DisplayExtension(settings), "txt");

  std::vector<std::string> whence;
  for (const GivenSetting& given : settings.given)
    whence.push_back(given.name + " " + SourceName(given.source));
  EXPECT_EQ(whence, (std::vector<std::string>{
                        "VELLAMORINTH_DRIVE_D environment",
                        "VELLAMORINTH_CHARSET environment",
                        "VELLAMORINTH_DRIVE_C vellamorinth.conf line 3",
                        "VELLAMORINTH_LOCK_SECONDS vellamorinth.conf line 6",
                        "VELLAMORINTH_DISPLAY_FORMAT vellamorinth.conf line 7",
                        "VELLAMORINTH_DISPLAY_EXTENSION vellamorinth.conf line 9",
                    }));
}

TEST(BoardSettingsTest, ABadValueIsReportedAndTheDefaultUsed) {
  struct Case {
    std::string entry;
    std::string problem;    // empty: taken
    std::string used = "";  // what the refusal says is used instead
  };
  const Case cases[] = {
      {"VELLAMORINTH_LOCK_SECONDS=1", ""},
      {"VELLAMORINTH_LOCK_SECONDS=3600", ""},
      {"VELLAMORINTH_LOCK_SECONDS=0", "not a whole number of seconds from 1 to 3600", "30"},
      {"VELLAMORINTH_LOCK_SECONDS=3601", "not a whole number of seconds from 1 to 3600", "30"},
      {"VELLAMORINTH_LOCK_SECONDS=99999999999", "not a whole number of seconds from 1 to 3600",
       "30"},
      {"VELLAMORINTH_LOCK_SECONDS=-5", "not a whole number of seconds from 1 to 3600", "30"},
      {"VELLAMORINTH_LOCK_SECONDS=2.5", "not a whole number of seconds from 1 to 3600", "30"},
      {"VELLAMORINTH_CHARSET=klingon", "not one of utf-8, latin1, latin9, ascii and cp437",
       "the locale's"},
      {"VELLAMORINTH_DISPLAY_FORMAT=pcx", "not one of at, ansi, ctrl-a and plain",
       "the board's own"},
      {"VELLAMORINTH_DISPLAY_FORMAT=ctrl-a", ""},
      {"VELLAMORINTH_DISPLAY_EXTENSION=utf8ansii", "not one to eight letters or digits",
       "the format's own"},
      {"VELLAMORINTH_DISPLAY_EXTENSION=A.S", "not one to eight letters or digits",
       "the format's own"},
      {"VELLAMORINTH_DISPLAY_EXTENSION=AN5", ""},
      {"VELLAMORINTH_DISPLAY_EXTENSION=0", ""},
      {"VELLAMORINTH_DISPLAY_EXTENSION=utf8ans", ""},
      {"VELLAMORINTH_BOARD=pcboard",
       "not one of generic, wildcat, synchronet, mystic, enigma and wwiv", "generic"},
      {"VELLAMORINTH_BOARD=WWIV", ""},
      {"VELLAMORINTH_SHOW=screen", "not one of file, door and both", "file"},
      {"VELLAMORINTH_SHOW=Door", ""},
      {"VELLAMORINTH_SHOW_SECONDS=0", "not a whole number of seconds from 1 to 3600", "60"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    for (bool in_file : {false, true}) {
      SCOPED_TRACE(in_file);
      if (in_file) dir.Write(kBoardSettingsFile, c.entry + "\n");
      BoardSettings settings =
          Read(in_file ? std::vector<std::string>{} : std::vector{c.entry}, dir);
      std::filesystem::remove(dir / kBoardSettingsFile);
      ASSERT_EQ(settings.given.size(), 1u);
      EXPECT_EQ(settings.given[0].problem, c.problem);
      if (c.problem.empty()) {
        EXPECT_TRUE(SettingProblems(settings).empty());
        continue;
      }
      ASSERT_EQ(SettingProblems(settings).size(), 1u);
      EXPECT_EQ(SettingProblems(settings)[0],
                c.entry + " (" + (in_file ? "vellamorinth.conf line 1" : "environment") +
                    ") is ignored: " + c.problem + "; " + c.used + " is used");
      // Nothing of the refused value is used.
      BoardSettings defaults;
      EXPECT_EQ(settings.lock_limit, defaults.lock_limit);
      EXPECT_EQ(settings.charset, defaults.charset);
      EXPECT_EQ(settings.display_format, defaults.display_format);
      EXPECT_EQ(DisplayExtension(settings), "BBS");
    }
  }
}

TEST(BoardSettingsTest, WhatNamesNoSettingIsReported) {
  TempDir dir;
  dir.Write(kBoardSettingsFile,
            "VELLAMORINTH_DRIVE_c=/lower\n"
            "export VELLAMORINTH_LOG=/x\n"
            "just words\n"
            "VELLAMORINTH_LOG=/first\n"
            "VELLAMORINTH_LOG=/second\n"
            "VELLAMORINTH_DRIVE_CD=/two\n");
  BoardSettings settings =
      Read({"VELLAMORINTH_LOCKSECONDS=5", "VELLAMORINTH_DRIVE_=x", "VELLA=1"}, dir);
  EXPECT_EQ(SettingProblems(settings),
            (std::vector<std::string>{
                "the environment's VELLAMORINTH_LOCKSECONDS names no setting",
                "the environment's VELLAMORINTH_DRIVE_ names no setting",
                "vellamorinth.conf line 1: no setting is named VELLAMORINTH_DRIVE_c",
                "vellamorinth.conf line 2: no setting is named export VELLAMORINTH_LOG",
                "vellamorinth.conf line 3 is not NAME=value",
                "vellamorinth.conf line 5 sets VELLAMORINTH_LOG again (vellamorinth.conf line 4 "
                "did) and is ignored",
                "vellamorinth.conf line 6: no setting is named VELLAMORINTH_DRIVE_CD",
            }));
  EXPECT_EQ(settings.log, "/first");
  EXPECT_TRUE(settings.drives.empty());
}

TEST(BoardSettingsTest, AFileThatCannotBeReadIsReported) {
  TempDir dir;
  dir.MakeDirectory(kBoardSettingsFile);
  EXPECT_EQ(
      SettingProblems(Read({"VELLAMORINTH_LOG=/env"}, dir)),
      std::vector<std::string>{
          "vellamorinth.conf is not a regular file; only the environment's settings are used"});
  EXPECT_TRUE(SettingProblems(Read({}, TempDir())).empty());  // none at all: nothing to say
}

}  // namespace
}  // namespace vella::host

namespace vella::host {
namespace {

TEST(BoardSettingsTest, TheBoardGivesTheFormatAndExtensionUnlessTheyAreSet) {
  struct Case {
    std::vector<std::string> environment;
    std::string file;
    DisplayFormat format;
    std::string extension;
  };
  const Case cases[] = {
      {{}, "", DisplayFormat::kAt, "BBS"},
      {{"VELLAMORINTH_BOARD=wwiv"}, "", DisplayFormat::kAnsi, "ANS"},
      {{"VELLAMORINTH_BOARD=synchronet"}, "", DisplayFormat::kCtrlA, "MSG"},
      {{"VELLAMORINTH_DISPLAY_FORMAT=plain"},
       "VELLAMORINTH_BOARD=wwiv\n",
       DisplayFormat::kPlain,
       "msg"},
      {{"VELLAMORINTH_BOARD=wwiv"}, "VELLAMORINTH_DISPLAY_FORMAT=at\n", DisplayFormat::kAt, "BBS"},
      {{"VELLAMORINTH_BOARD=enigma", "VELLAMORINTH_DISPLAY_EXTENSION=utf8ans"},
       "",
       DisplayFormat::kAnsi,
       "utf8ans"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write(kBoardSettingsFile, c.file);
    BoardSettings settings = Read(c.environment, dir);
    EXPECT_EQ(SettingProblems(settings), std::vector<std::string>{});
    EXPECT_EQ(settings.display_format, c.format);
    EXPECT_EQ(DisplayExtension(settings), c.extension);
  }
}

}  // namespace
}  // namespace vella::host
