// The board's settings file, read by the real programs: the counted run and
// the companion see the same settings, the environment wins over the file,
// and what is wrong in it is said by check and by the run's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"

namespace vella::testing {
namespace {

class BoardSettingsE2eTest : public ::testing::Test {
 protected:
  BoardSettingsE2eTest() {
    board.MakeDirectory("conf-d/DISP");
    board.MakeDirectory("env-d/DISP");
    ConfigRecord record = TestBoard::Record(18, 20);  // the next call writes the winning screen
    record.DisplayDir = "D:\\DISP";
    board.Write(kConfigFileName, RecordFileBytes(record));
    board.Write("vellamorinth.conf",
                "# drive D: is only mapped here\n"
                "VELLAMORINTH_DRIVE_D=" +
                    (board / "conf-d").string() + "\n" +
                    "VELLAMORINTH_LOCK_SECONDS=soon\n"
                    "VELLAMORINTH_LOG=" +
                    (board / "events.log").string() + "\n");
  }

  PlainRun Run(std::vector<std::string> env, std::vector<std::string> args = {},
               std::string program = VELLA_BINARY) const {
    return RunWithoutTerminal({.args = std::move(args),
                               .cwd = board.path(),
                               .env = std::move(env),
                               .program = std::move(program),
                               .clean_env = true,
                               .input = "x"});  // a key: the pause ends at once
  }
  PlainRun Sysop(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    return Run(std::move(env), std::move(args), VELLA_SYSOP_BINARY);
  }

  TempDir board;
};

TEST_F(BoardSettingsE2eTest, TheRunAndTheCompanionAgreeOnADriveMappedInTheFile) {
  PlainRun show = Sysop({"show"});
  EXPECT_EQ(show.exit_status, 0) << show.errors;
  const std::string screen = (board / "conf-d/DISP/HELLO1.BBS").string();
  EXPECT_NE(show.output.find("Display file here:    " + screen + " (not there now)\n"),
            std::string::npos)
      << show.output;
  EXPECT_NE(show.output.find("  VELLAMORINTH_DRIVE_D            " + (board / "conf-d").string() +
                             " (vellamorinth.conf line 2)\n"),
            std::string::npos)
      << show.output;
  EXPECT_NE(show.output.find("  VELLAMORINTH_LOCK_SECONDS       30 (default; \"soon\" from "
                             "vellamorinth.conf line 3 is ignored: not a whole number of "
                             "seconds from 1 to 3600)\n"),
            std::string::npos)
      << show.output;

  const std::string ignored =
      "VELLAMORINTH_LOCK_SECONDS=soon (vellamorinth.conf line 3) is ignored: not a whole number "
      "of seconds from 1 to 3600; 30 is used";
  PlainRun check = Sysop({"check"});
  EXPECT_EQ(check.exit_status, 0) << check.output;  // a warning, not a problem
  EXPECT_NE(check.output.find("\nwarning: " + ignored + "\n"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("\nok: a file can be created in the display directory\n"),
            std::string::npos)
      << check.output;

  PlainRun run = Run({});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(board.Exists("conf-d/DISP/HELLO1.BBS"));
  std::string log = board.Read("events.log");
  EXPECT_NE(log.find("]: setting: " + ignored + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("]: call 19: winning screen written to " + screen + "\n"), std::string::npos)
      << log;
}

TEST_F(BoardSettingsE2eTest, TheEnvironmentWinsOverTheFile) {
  const std::vector<std::string> env = {"VELLAMORINTH_DRIVE_D=" + (board / "env-d").string()};
  PlainRun show = Sysop({"show", "--json"}, env);
  EXPECT_NE(
      show.output.find("\"VELLAMORINTH_DRIVE_D\": {\"value\": \"" + (board / "env-d").string() +
                       "\", \"source\": \"environment\", \"line\": null"),
      std::string::npos)
      << show.output;
  EXPECT_NE(show.output.find("\"display_file_path\": \"" +
                             (board / "env-d/DISP/HELLO1.BBS").string() + "\""),
            std::string::npos)
      << show.output;
  EXPECT_EQ(Run(env).exit_status, 0);
  EXPECT_TRUE(board.Exists("env-d/DISP/HELLO1.BBS"));
  EXPECT_FALSE(board.Exists("conf-d/DISP/HELLO1.BBS"));
}

TEST_F(BoardSettingsE2eTest, TheCompanionPrintsInTheCharsetTheFileSets) {
  ConfigRecord record;
  record.BbsName = "Caf\xC9";  // code page 437's top left corner
  board.Write(kConfigFileName, RecordFileBytes(record));
  board.Write("vellamorinth.conf", "VELLAMORINTH_CHARSET=ascii\n");
  TempDir elsewhere;
  PlainRun show = RunWithoutTerminal({.args = {"--dir", board.path(), "show"},
                                      .cwd = elsewhere.path(),
                                      .env = {"LANG=C.UTF-8"},
                                      .program = VELLA_SYSOP_BINARY,
                                      .clean_env = true});
  EXPECT_NE(show.output.find("BBS name:             \"Caf+\"\n"), std::string::npos) << show.output;
}

}  // namespace
}  // namespace vella::testing
