// vellamorinth-sysop, the real binary on real record files: what show, check,
// set and preview say and do, byte for byte where the file is concerned.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/board_settings.h"
#include "host/file_system.h"
#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"
#include "support/wait.h"
#include "sysop/catalogue.h"

namespace vella::testing {
namespace {

using namespace std::string_literals;

constexpr const char* kRecord = kConfigFileName;

// A board that is ready: drive C: is c/, the display directory c/DISP exists.
ConfigRecord ReadyRecord() {
  ConfigRecord record = TestBoard::Record(10, 20);
  record.BbsName = "Night Owl BBS";
  record.SysopName = "Ada Sysop";
  record.DisplayDir = "C:\\DISP";
  for (size_t k = 0; k < kBottomLineCount; ++k)
    record.BottomLines[k] = "LINE " + std::to_string(k + 1);
  return record;
}

PlainRun SysopIn(const TempDir& dir, std::vector<std::string> args,
                 std::vector<std::string> env = {}) {
  env.push_back("VELLAMORINTH_DRIVE_C=" + (dir / "c").string());
  return RunWithoutTerminal({.args = std::move(args),
                             .cwd = dir.path(),
                             .env = std::move(env),
                             .program = VELLA_SYSOP_BINARY,
                             .clean_env = true});
}

// Every entry in the directory, with a file's bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& entry : dir.List())
    files[entry] = std::filesystem::is_regular_file(dir / entry) ? dir.Read(entry) : "";
  return files;
}

void WriteRecordIn(const TempDir& dir, const ConfigRecord& record, std::string_view after = "") {
  dir.Write(kRecord, RecordFileBytes(record) + std::string(after));
}

class SysopTest : public ::testing::Test {
 protected:
  SysopTest() { dir.MakeDirectory("c/DISP"); }

  PlainRun Sysop(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    return SysopIn(dir, std::move(args), std::move(env));
  }
  void WriteRecord(const ConfigRecord& record, std::string_view after = "") const {
    WriteRecordIn(dir, record, after);
  }

  TempDir dir;
};

// Nothing a terminal would act on: no C0 control but the line end, no DEL,
// no C1 control in UTF-8.
void ExpectNothingActsOnATerminal(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F))
        << "byte " << int{byte} << " at " << i;
    if (byte == 0xC2 && i + 1 < text.size()) {
      EXPECT_FALSE(static_cast<uint8_t>(text[i + 1]) < 0xA0) << "a C1 control at " << i;
    }
  }
}

// Texts as the runs use them: no padding, and null for a field never set.
TEST_F(SysopTest, ShowJsonGivesTheKnownFields) {
  ConfigRecord record = ReadyRecord();
  record.BbsName = "Caf\x82 \x1b[2J\"q\"\\";
  record.BottomLines[4] = " LINE 5  "s + std::string(3, '\0');
  record.BottomLines[5] = FixedText<kBottomLineSize>();
  WriteRecord(record);
  dir.Write("c/DISP/hello1.bbs", "a hello screen");
  PlainRun run = Sysop({"show", "--json"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string expected =
      "{\n"
      "  \"record_file\": \"" +
      dir.path() +
      "/VELLA-M.dat\",\n"
      "  \"bbs_name\": \"Caf\xC3\xA9 \\u001B[2J\\\"q\\\"\\\\\",\n"
      "  \"sysop_name\": \"Ada Sysop\",\n"
      "  \"total_calls\": 10,\n"
      "  \"lucky_call\": 20,\n"
      "  \"display_dir\": \"C:\\\\DISP\",\n"
      "  \"hello_name\": \"HELLO1\",\n"
      "  \"bottom_lines\": [\n"
      "    \"LINE 1\",\n"
      "    \"LINE 2\",\n"
      "    \"LINE 3\",\n"
      "    \"LINE 4\",\n"
      "    \" LINE 5\",\n"
      "    null\n"
      "  ],\n"
      "  \"display_file_dos\": \"C:\\\\DISP\\\\HELLO1.BBS\",\n"
      "  \"display_file_path\": \"" +
      (dir / "c/DISP/hello1.bbs").string() +
      "\",\n"
      "  \"display_file_problem\": null,\n"
      "  \"display_file_exists\": true,\n"
      "  \"kept_screens\": [],\n"
      "  \"state\": \"counting\",\n"
      "  \"calls_until_winning_screen\": 9,\n"
      "  \"calls_until_lucky_call\": 10,\n"
      "  \"board_settings\": {\n";
  ASSERT_EQ(run.output.substr(0, expected.size()), expected);
  const std::string tail =
      "    \"VELLAMORINTH_SHOW_SECONDS\": {\"value\": 60, \"source\": "
      "\"default\", \"line\": null, \"problem\": null}\n"
      "  },\n"
      "  \"board_settings_problems\": []\n"
      "}\n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);

  // Without a path, the reason.
  record.DisplayDir = "D:\\DISP";
  WriteRecord(record);
  PlainRun unmapped = Sysop({"show", "--json"});
  EXPECT_NE(unmapped.output.find("  \"display_file_path\": null,\n"
                                 "  \"display_file_problem\": \"drive D: is not mapped; set "
                                 "VELLAMORINTH_DRIVE_D\",\n"),
            std::string::npos)
      << unmapped.output;
}

// The text view and the set help, made from the record's field table, byte
// for byte.
TEST_F(SysopTest, ShowTextAndSetHelpNameEveryField) {
  ConfigRecord record = ReadyRecord();
  record.BottomLines[5] = FixedText<kBottomLineSize>();
  WriteRecord(record);
  PlainRun show = Sysop({"show"});
  EXPECT_EQ(show.exit_status, 0) << show.errors;
  // The record and the display directory are on the test's own disk.
  std::optional<host::Mount> disk = host::MountOf(dir.path());
  ASSERT_TRUE(disk.has_value());
  const std::string file_system =
      disk->type + " (" + disk->source + " on " + disk->mount_point + ")\n";
  EXPECT_EQ(show.output, "Record file:          " + dir.path() + "/VELLA-M.dat\n" +
                             "Record file system:   " + file_system +
                             "BBS name:             \"Night Owl BBS\"\n"
                             "Sysop name:           \"Ada Sysop\"\n"
                             "Total calls:          10\n"
                             "Lucky call:           20\n"
                             "Display directory:    \"C:\\DISP\"\n"
                             "Hello name:           \"HELLO1\"\n"
                             "Display file (DOS):   C:\\DISP\\HELLO1.BBS\n"
                             "Display file here:    " +
                             (dir / "c/DISP/HELLO1.BBS").string() + " (not there now)\n" +
                             "Display file system:  " + file_system +
                             "Kept screen:          none\n" +
                             "Cycle:                the winning screen is written 9 calls "
                             "from now; the lucky caller is 10 calls away\n"
                             "Bottom lines:\n"
                             "  1  \"LINE 1\"\n"
                             "  2  \"LINE 2\"\n"
                             "  3  \"LINE 3\"\n"
                             "  4  \"LINE 4\"\n"
                             "  5  \"LINE 5\"\n"
                             "  6  (zero bytes: never set)\n"
                             "Board settings:\n"
                             "  VELLAMORINTH_DRIVE_C            " +
                             (dir / "c").string() +
                             " (environment)\n"
                             "  VELLAMORINTH_LOG                none (default)\n"
                             "  VELLAMORINTH_LOCK_SECONDS       30 (default)\n"
                             "  VELLAMORINTH_CHARSET            the locale's (default)\n"
                             "  VELLAMORINTH_DISPLAY_FORMAT     at (default)\n"
                             "  VELLAMORINTH_DISPLAY_EXTENSION  the format's own (default)\n"
                             "  VELLAMORINTH_BOARD              generic (default)\n"
                             "  VELLAMORINTH_SHOW               file (default)\n"
                             "  VELLAMORINTH_SHOW_SECONDS       60 (default)\n");
  // set's help names every setting and the widths of the texts, as the
  // catalogue and the record's rows have them, in lines of at most 77.
  std::string set_help = Sysop({"help", "set"}).output;
  std::istringstream lines(set_help);
  for (std::string line; std::getline(lines, line);) {
    size_t characters = 0;
    for (char c : line) characters += (c & 0xC0) != 0x80;
    EXPECT_LE(characters, 77u) << line;
  }
  std::string flowed = set_help;
  std::replace(flowed.begin(), flowed.end(), '\n', ' ');
  EXPECT_NE(flowed.find("Names: " + sysop::CatalogueNames() + "."), std::string::npos) << flowed;
  for (const RecordField& field : kRecordFields) {
    if (field.kind == FieldKind::kText && field.width != 40) {
      EXPECT_NE(flowed.find(std::to_string(field.width) + " for "), std::string::npos)
          << field.setting;
    }
  }
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (!setting.setting.empty()) {
      EXPECT_NE(flowed.find(std::string(setting.setting) + " (" + std::string(setting.takes) + ")"),
                std::string::npos)
          << setting.setting;
    }
  }
}

// Where the count stands, in each state, as the runs will see it: their test
// is the count after the call, with the counter's 32-bit wrap.
TEST_F(SysopTest, ShowGivesTheCycleInEachState) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t total, lucky;
    std::string state, until_screen, until_lucky, words;
  };
  const Case cases[] = {
      {10, 20, "counting", "9", "10",
       "the winning screen is written 9 calls from now; the lucky caller is 10 calls away"},
      {17, 20, "counting", "2", "3", "written 2 calls from now"},
      {18, 20, "screen_due", "1", "2",
       "the next call writes the winning screen; the lucky caller is 2 calls away"},
      {19, 20, "screen_up", "null", "1",
       "the winning screen is up; the next call is the lucky one, and removes it"},
      {20, 20, "lucky_call_passed", "null", "null", "the lucky call is not ahead of the count"},
      {1000, 500, "lucky_call_passed", "null", "null", "no caller wins until the count wraps"},
      {-5, 10, "counting", "14", "15", "written 14 calls from now"},
      {kMax - 1, kMin, "screen_due", "1", "2", "the next call writes"},
      {kMax, kMin, "screen_up", "null", "1", "the winning screen is up"},
      {kMax - 1, kMin + 1, "lucky_call_passed", "null", "null", "not ahead"},
      {kMin, kMax, "counting", "4294967294", "4294967295", "4294967294 calls from now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " to " + std::to_string(c.lucky));
    ConfigRecord record = ReadyRecord();
    record.TotalCalls = c.total;
    record.LuckyCall = c.lucky;
    WriteRecord(record);
    PlainRun json = Sysop({"show", "--json"});
    EXPECT_NE(json.output.find("  \"state\": \"" + c.state +
                               "\",\n"
                               "  \"calls_until_winning_screen\": " +
                               c.until_screen +
                               ",\n"
                               "  \"calls_until_lucky_call\": " +
                               c.until_lucky + ",\n"),
              std::string::npos)
        << json.output;
    PlainRun text = Sysop({"show"});
    EXPECT_NE(text.output.find("\nCycle:                "), std::string::npos) << text.output;
    EXPECT_NE(text.output.find(c.words), std::string::npos) << text.output;
  }
}

TEST_F(SysopTest, ShowAndCheckShowHostileBytesSafely) {
  std::string hostile = "\x1b]0;owned\x07\x1b[31m\xC2\x9B\xFF\0\x7F\x08\r\n\x9b"s;
  ConfigRecord record;
  record.BbsName = hostile;
  record.SysopName = hostile;
  record.DisplayDir = "C:\\" + hostile;
  record.HelloName = "\x1b[2J";
  for (FixedText<kBottomLineSize>& line : record.BottomLines) line = hostile;
  const std::string files[] = {RecordFileBytes(record), RecordFileBytes(record).substr(0, 100),
                               RecordFileBytes(record) + hostile, std::string(700, '\xFF'),
                               std::string(3, '\x1b')};
  for (const std::string& file : files) {
    SCOPED_TRACE(file.size());
    dir.Write(kRecord, file);
    for (std::vector<std::string> args : {std::vector<std::string>{"show"}, {"check"}}) {
      PlainRun run = Sysop(args);
      EXPECT_NE(run.exit_status, 2);
      ExpectNothingActsOnATerminal(run.output);
      ExpectNothingActsOnATerminal(run.errors);
    }
    EXPECT_EQ(dir.Read(kRecord), file);
  }
}

// A broken board for each thing a run would fail on, and the one line check
// must say about it; whatever else is found, the rest of the check goes on.
TEST_F(SysopTest, CheckFindsWhatTheRunsWouldFailOn) {
  using Change = void (*)(ConfigRecord&, TempDir&);
  struct Case {
    const char* name;
    Change change;
    std::vector<std::string> env;
    std::string finding;  // what one line holds, level first
    int status;
    bool own_record = false;  // the case makes the record file (or its absence)
    bool lock_held = false;
  };
  const Case cases[] = {
      {"ready", [](ConfigRecord&, TempDir&) {}, {}, "", 0},
      {"record longer than 496 bytes, as it may be",
       [](ConfigRecord& r, TempDir& d) { WriteRecordIn(d, r, "tail bytes"); },
       {},
       "",
       0,
       true},
      {"lucky call behind",
       [](ConfigRecord& r, TempDir&) { r.LuckyCall = 5; },
       {},
       "problem: the lucky call 5 is not ahead of the call count 10: no winner until the count "
       "wraps; set lucky-call=+N",
       1},
      {"drive unmapped",
       [](ConfigRecord& r, TempDir&) { r.DisplayDir = "D:\\DISP"; },
       {},
       "problem: the display file D:\\DISP\\HELLO1.BBS has no path here: drive D: is not mapped; "
       "set VELLAMORINTH_DRIVE_D",
       1},
      {"directory missing",
       [](ConfigRecord& r, TempDir&) { r.DisplayDir = "C:\\GONE"; },
       {},
       "problem: the display directory ",
       1},
      {"a file where the directory should be",
       [](ConfigRecord& r, TempDir& d) {
         d.Write("c/FILE", "");
         r.DisplayDir = "C:\\FILE";
       },
       {},
       "/c/FILE is not a directory; set display-dir",
       1},
      {"directory unwritable",
       [](ConfigRecord&, TempDir& d) { d.MakeImmutable("c/DISP"); },
       {},
       "problem: no file can be created in the display directory ",
       1},
      {"no hello name",
       [](ConfigRecord& r, TempDir&) { r.HelloName = ""; },
       {},
       "problem: the display file has no name: no hello screen name is set",
       1},
      {"wildcard",
       [](ConfigRecord& r, TempDir&) { r.HelloName = "HELLO*"; },
       {},
       "problem: the display file has no name: the hello screen name holds a wildcard",
       1},
      {"no display directory",
       [](ConfigRecord& r, TempDir&) { r.DisplayDir = ""; },
       {},
       "problem: the display file has no name: no display directory is set",
       1},
      {"names never set",
       [](ConfigRecord& r, TempDir&) {
         r.DisplayDir = FixedText<40>();
         r.HelloName = FixedText<8>();
       },
       {},
       "problem: the display file has no name: the display directory was never set",
       1},
      {"a link at the display file's name",
       [](ConfigRecord&, TempDir& d) {
         d.Write("c/OTHER.BBS", "the board's own");
         std::filesystem::create_symlink("../OTHER.BBS", d / "c/DISP/HELLO1.BBS");
       },
       {},
       "/c/DISP/HELLO1.BBS is not a regular file (a link): the writing run fails on it",
       1},
      {"a directory at the display file's name",
       [](ConfigRecord&, TempDir& d) { d.MakeDirectory("c/DISP/HELLO1.BBS"); },
       {},
       "is not a regular file (a directory): the writing run fails on it",
       1},
      {"the count says the screen is up, and it is not",
       [](ConfigRecord& r, TempDir&) { r.TotalCalls = 19; },
       {},
       "this cycle's screen is missing, and the lucky caller sees none; set total-calls=18",
       1},
      {"the screen up",
       [](ConfigRecord& r, TempDir& d) {
         r.TotalCalls = 19;
         d.Write("c/DISP/HELLO1.BBS", WinningScreenBytes(r));
       },
       {},
       "ok: the winning screen ",
       0},
      {"record unwritable",
       [](ConfigRecord& r, TempDir& d) {
         WriteRecordIn(d, r);
         d.MakeImmutable(kRecord);
       },
       {},
       "problem: the record VELLA-M.dat cannot be opened for writing",
       1,
       true},
      {"short record",
       [](ConfigRecord& r, TempDir& d) { d.Write(kRecord, RecordFileBytes(r).substr(0, 136)); },
       {},
       "warning: the record VELLA-M.dat holds 136 bytes, not 496: a run reads the missing ones "
       "as zero bytes, the call count as 10 and the lucky call as 20",
       0,
       true},
      {"no record",
       [](ConfigRecord&, TempDir& d) { std::filesystem::remove(d / kRecord); },
       {},
       "problem: no record VELLA-M.dat in ",
       1,
       true},
      {"a directory for a record",
       [](ConfigRecord&, TempDir& d) {
         std::filesystem::remove(d / kRecord);
         d.MakeDirectory(kRecord);
       },
       {},
       "/VELLA-M.dat: not a regular file; the counted runs open",
       1,
       true},
      {"a dangling link for a record",
       [](ConfigRecord&, TempDir& d) {
         std::filesystem::remove(d / kRecord);
         std::filesystem::create_symlink("gone.dat", d / kRecord);
       },
       {},
       "/VELLA-M.dat: No such file or directory; the counted runs open",
       1,
       true},
      {"a lock held past the limit",
       [](ConfigRecord&, TempDir&) {},
       {"VELLAMORINTH_LOCK_SECONDS=1"},
       "/VELLA-M.dat: held by process " + std::to_string(getpid()) +
           " for longer than the limit of 1 s",
       1,
       false,
       true},
      {"two records in two letter cases",
       [](ConfigRecord& r, TempDir& d) { d.Write("vella-m.dat", RecordFileBytes(r)); },
       {},
       "warning: several files here are named VELLA-M.dat in some letter case: VELLA-M.dat, "
       "vella-m.dat; the runs use VELLA-M.dat",
       0},
      {"COMSPEC missing",
       [](ConfigRecord&, TempDir&) {},
       {"COMSPEC=C:\\COMMAND.COM"},
       "/c/COMMAND.COM, which cannot be started: it does not exist; the lucky call's removal "
       "fails",
       1},
      {"COMSPEC empty",
       [](ConfigRecord&, TempDir&) {},
       {"COMSPEC="},
       "problem: COMSPEC is set and empty, which a run takes as ., which cannot be started: it "
       "is a directory",
       1},
      {"COMSPEC a directory",
       [](ConfigRecord&, TempDir&) {},
       {"COMSPEC=C:\\DISP"},
       "/c/DISP, which cannot be started: it is a directory",
       1},
      {"COMSPEC not executable",
       [](ConfigRecord&, TempDir& d) { d.Write("c/CMD.COM", "not a program"); },
       {"COMSPEC=C:\\CMD.COM"},
       "/c/CMD.COM, which cannot be started: it is not executable",
       1},
      {"COMSPEC unmapped",
       [](ConfigRecord&, TempDir&) {},
       {"COMSPEC=E:\\COMMAND.COM"},
       "problem: COMSPEC=E:\\COMMAND.COM cannot be started: drive E: is not mapped",
       1},
      {"COMSPEC fine",
       [](ConfigRecord&, TempDir&) {},
       {"COMSPEC=/bin/true"},
       "ok: COMSPEC=/bin/true names /bin/true, which can be started",
       0},
      {"full field",
       [](ConfigRecord& r, TempDir&) { r.BbsName = std::string(40, 'B'); },
       {},
       "warning: the BBS name fills all 40 characters",
       0},
      {"a full directory path that works",
       [](ConfigRecord& r, TempDir& d) {
         r.DisplayDir = "C:\\" + std::string(37, 'D');
         d.MakeDirectory("c/" + std::string(37, 'D'));
       },
       {},
       "",
       0},
      {"a cut path",
       [](ConfigRecord& r, TempDir&) { r.DisplayDir = "C:\\" + std::string(37, 'D'); },
       {},
       "cannot be found (No such file or directory); create it, or set display-dir; it fills "
       "all 40 characters of its field, as a longer path the menu cut does: map a drive letter",
       1},
      {"an @ code in a bottom line",
       [](ConfigRecord& r, TempDir&) { r.BottomLines[1] = "@CLS@ HI"; },
       {},
       "warning: bottom line 2 holds @CLS@ at column 1, which the board reads as a code: it "
       "clears the screen",
       0},
      {"escape in a bottom line",
       [](ConfigRecord& r, TempDir&) { r.BottomLines[2] = "RED \x1b[31m"; },
       {},
       "warning: bottom line 3 holds ESC at column 5",
       0},
      {"display file there early",
       [](ConfigRecord& r, TempDir& d) {
         r.TotalCalls = 5;
         d.Write("c/DISP/HELLO1.BBS", "the board's own");
       },
       {},
       "exists now: the writing run keeps it in VELLA-M.kept beside the record, and the lucky "
       "call puts it back",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;  // each case on a board of its own
    board.MakeDirectory("c/DISP");
    ConfigRecord record = ReadyRecord();
    WriteRecordIn(board, record);
    c.change(record, board);
    if (!c.own_record) WriteRecordIn(board, record);
    std::map<std::string, std::string> before = Snapshot(board);
    std::optional<HeldLock> lock;
    if (c.lock_held) lock.emplace(board / kRecord, 0, kRecordLockLength);
    PlainRun run = SysopIn(board, {"check"}, c.env);
    EXPECT_EQ(run.exit_status, c.status) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Snapshot(board), before);  // the directory's try leaves nothing behind
    bool found = false;
    int problems = 0, warnings = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("ok: ") || line.starts_with("warning: ") ||
                  line.starts_with("problem: "))
          << line;
      if (!c.finding.empty() && line.find(c.finding) != std::string::npos) found = true;
      problems += line.starts_with("problem: ");
      warnings += line.starts_with("warning: ");
    }
    // One finding for one fault: never a second line about the same thing.
    EXPECT_EQ(problems, c.status) << run.output;
    if (c.finding.empty()) {
      EXPECT_EQ(warnings, 0) << run.output;
    } else {
      EXPECT_TRUE(found) << run.output;
    }
    // The findings that do not need the record are made all the same.
    EXPECT_NE(run.output.find("ok: every board setting"), std::string::npos) << run.output;
  }
}

// The same findings for a monitoring script.
TEST_F(SysopTest, CheckJsonListsTheFindings) {
  ConfigRecord record = ReadyRecord();
  record.LuckyCall = 5;
  WriteRecord(record);
  PlainRun run = Sysop({"check", "--json"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(run.output.starts_with(
      "[\n"
      "  {\"level\": \"ok\", \"what\": \"the record VELLA-M.dat can be read, written and "
      "locked\", \"advice\": null},\n"
      "  {\"level\": \"problem\", \"what\": \"the lucky call 5 is not ahead of the call count "
      "10: no winner until the count wraps\", \"advice\": \"set lucky-call=+N for the lucky "
      "call N calls from now\"},\n"))
      << run.output;
  EXPECT_TRUE(run.output.ends_with("\"advice\": null}\n]\n")) << run.output;

  // A missing record's advice in its own field, as every other finding's.
  std::filesystem::remove(dir / kRecord);
  PlainRun missing = Sysop({"check", "--json"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_TRUE(missing.output.starts_with(
      "[\n  {\"level\": \"problem\", \"what\": \"no record VELLA-M.dat in " + dir.path() +
      "\", \"advice\": \"vellamorinth SETUP or vellamorinth-sysop set makes one\"},\n"))
      << missing.output;
}

TEST_F(SysopTest, MissingRecordOrDirectory) {
  for (std::vector<std::string> args : {std::vector<std::string>{"show"},
                                        {"show", "--json"},
                                        {"get", "lucky-call"},
                                        {"preview"},
                                        {"preview", "--raw"}}) {
    SCOPED_TRACE(args.back());
    PlainRun run = Sysop(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "");
    // The directory by its name, as a --dir would give it.
    EXPECT_TRUE(
        run.errors.starts_with("vellamorinth-sysop: no record VELLA-M.dat in " + dir.path() + "; "))
        << run.errors;
    EXPECT_FALSE(dir.Exists(kRecord));
  }
  PlainRun gone = Sysop({"--dir", (dir / "nowhere").string(), "show"});
  EXPECT_EQ(gone.exit_status, 1);
  EXPECT_EQ(gone.errors, "vellamorinth-sysop: cannot use the directory " +
                             (dir / "nowhere").string() + ": No such file or directory\n");

  dir.MakeDirectory(kRecord);
  PlainRun not_a_file = Sysop({"show"});
  EXPECT_EQ(not_a_file.exit_status, 1);
  EXPECT_EQ(not_a_file.errors, "vellamorinth-sysop: cannot use the record " + dir.path() +
                                   "/VELLA-M.dat: not a regular file\n");
}

TEST_F(SysopTest, SetChangesExactlyTheFieldsBytes) {
  std::string after(104, '\0');
  for (size_t i = 0; i < after.size(); ++i) after[i] = static_cast<char>(i * 37 + 1);
  struct Case {
    std::string argument;
    size_t offset, size;
    std::string stored;
    std::string said;  // on standard output
    std::string warning;
  };
  const Case cases[] = {
      {"lucky-call=-2", 132, 4, "\xFE\xFF\xFF\xFF", "lucky-call: 20 -> -2\n",
       "the lucky call -2 is not ahead of the call count 10: no caller wins until the count "
       "wraps; lucky-call=+N sets it N calls ahead"},
      {"total-calls=2147483647", 128, 4, "\xFF\xFF\xFF\x7F", "total-calls: 10 -> 2147483647\n",
       "the lucky call 20 is not ahead of the call count 2147483647: no caller wins until the "
       "count wraps; lucky-call=+N sets it N calls ahead"},
      {"lucky-call=+5", 132, 4, "\x0F\0\0\0"s, "lucky-call: 20 -> 15\n", ""},
      {"bbs-name=Caf\xC3\xA9 \xE2\x95\x94", 0, 40, "Caf\x82 \xC9" + std::string(34, ' '),
       "bbs-name: \"Night Owl BBS\" -> \"Caf\xC3\xA9 \xE2\x95\x94\"\n", ""},
      {"sysop-name=" + std::string(41, 'x'), 40, 40, std::string(40, 'x'),
       "sysop-name: \"Ada Sysop\" -> \"" + std::string(40, 'x') + "\"\n",
       "sysop-name: cut to 40 characters; dropped: \"x\""},
      {"hello-name=WINNER12", 120, 8, "WINNER12", "hello-name: \"HELLO1\" -> \"WINNER12\"\n", ""},
      {"bottom-line-4=well done, caf\xC3\xA9!", 316, 60,
       "WELL DONE, CAF\x82!" + std::string(44, ' '),
       "bottom-line-4: \"LINE 4\" -> \"WELL DONE, CAF\xC3\xA9!\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    WriteRecord(ReadyRecord(), after);
    std::string old = dir.Read(kRecord);
    PlainRun run = Sysop({"set", c.argument});
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.output, c.said);
    EXPECT_EQ(run.errors,
              c.warning.empty() ? "" : "vellamorinth-sysop: warning: " + c.warning + "\n");
    std::string now = dir.Read(kRecord);
    ASSERT_EQ(now.size(), old.size());
    EXPECT_EQ(now.substr(c.offset, c.size), c.stored);
    now.replace(c.offset, c.size, old.substr(c.offset, c.size));
    EXPECT_EQ(now, old);  // every other byte, those after the record included
  }
}

// What a run cannot use is refused before anything is written, with the
// reason and the way out.
TEST_F(SysopTest, SetRefusesWhatARunCannotUseAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string says;  // part of the message, when it matters
  };
  const Case cases[] = {
      {{"set"}, ""},
      {{"set", "lucky-call"}, ""},
      {{"set", "LUCKY-CALL=5"}, ""},
      {{"set", "lucky_call=5"}, ""},
      {{"set", "bottom-line-7=x"}, ""},
      {{"set", "lucky-call=2147483648"}, ""},
      {{"set", "lucky-call=-2147483649"}, ""},
      {{"set", "lucky-call=0x10"}, ""},
      {{"set", "lucky-call= 5"}, ""},
      {{"set", "lucky-call="}, "not ''"},
      {{"set", "lucky-call=5.0"}, ""},
      {{"set", "lucky-call=+0"}, "N from 1"},
      {{"set", "lucky-call=+2147483647"}, "passes 2147483647 from the count 10"},
      {{"set", "total-calls=+5"}, ""},
      {{"set", "lucky-call=1", "lucky-call=7000"}, "lucky-call is given twice"},
      {{"set", "bbs-name=a\x1b[31mb"}, "ESC (U+001B)"},
      {{"set", "bottom-line-4=\xE2\x98\xBA \xE2\x99\xA5"},
       "'\xE2\x98\xBA' (U+263A) is a control byte in code page 437 (1)"},
      {{"set", "bbs-name=\xC3"}, "not valid UTF-8"},
      {{"set", "bbs-name=\xE2\x82\xAC"}, "not in code page 437"},  // no euro sign there
      {{"set", "hello-name="}, "cannot be empty"},
      {{"set", "hello-name=*"}, "wildcard"},
      {{"set", "hello-name=HELLO1.BBS"}, "without its extension, which the run adds"},
      {{"set", "hello-name=HEL LO"}, "a blank in it would end the name"},
      {{"set", "hello-name=WINNER123"}, "hello-name has 9 characters and its field 8"},
      {{"set", "display-dir="}, "cannot be empty"},
      {{"set", "display-dir=   "}, "cannot be empty"},
      {{"set", "display-dir=C:\\" + std::string(38, 'D')},
       "map a drive letter to a directory near it"},
      {{"set", "total-calls=1", "lucky-call=x"}, ""},
      {{"set", "--json", "total-calls=1"}, ""},
  };
  WriteRecord(ReadyRecord(), "tail");
  std::string old = dir.Read(kRecord);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    PlainRun run = Sysop(c.args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.errors.starts_with("vellamorinth-sysop: ")) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    ExpectNothingActsOnATerminal(run.errors);
    EXPECT_EQ(dir.Read(kRecord), old);
  }
}

// A dry run says what set would change and changes nothing; get gives one
// value as a script wants it.
TEST_F(SysopTest, SetDryRunAndGet) {
  ConfigRecord record = ReadyRecord();
  record.BbsName = "  Night Owl  ";
  WriteRecord(record);
  std::string old = dir.Read(kRecord);
  PlainRun dry = Sysop({"set", "--dry-run", "lucky-call=+50", "total-calls=100"});
  EXPECT_EQ(dry.exit_status, 0) << dry.errors;
  // +N counts from the count this set leaves.
  EXPECT_EQ(dry.output, "total-calls: 10 -> 100\nlucky-call: 20 -> 150\n");
  EXPECT_EQ(dry.errors, "vellamorinth-sysop: nothing written (--dry-run)\n");
  EXPECT_EQ(dir.Read(kRecord), old);

  struct Case {
    std::string name, value;
  };
  const Case cases[] = {{"lucky-call", "20\n"},
                        {"bbs-name", "  Night Owl\n"},
                        {"bottom-line-2", "LINE 2\n"},
                        {"hello-name", "HELLO1\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun get = Sysop({"get", c.name});
    EXPECT_EQ(get.exit_status, 0) << get.errors;
    EXPECT_EQ(get.output, c.value);
  }
  record.BottomLines[1] = FixedText<kBottomLineSize>();
  WriteRecord(record);
  EXPECT_EQ(Sysop({"get", "bottom-line-2"}).output, "\n");  // never set
  EXPECT_EQ(Sysop({"get", "lucky"}).exit_status, 2);
  EXPECT_EQ(Sysop({"get"}).exit_status, 2);
  // Several names: each value on its own line, in the order asked.
  PlainRun two = Sysop({"get", "lucky-call", "total-calls", "display-format"});
  EXPECT_EQ(two.exit_status, 0) << two.errors;
  EXPECT_EQ(two.output, "20\n10\nat\n");
}

// Every setting of the catalogue, the board's with the record's: set takes a
// value, get prints it, show and its JSON show it, edit offers it, and the
// same value again is said to be unchanged.
TEST_F(SysopTest, EverySettingIsSetShownGotAndOffered) {
  WriteRecord(ReadyRecord());
  dir.MakeDirectory("offered");
  // Each setting by the tables it comes from, with a value it takes, as get
  // then prints it.
  std::vector<std::pair<std::string, std::string>> settings;
  for (const RecordField& field : kRecordFields) {
    for (size_t k = 0; k < field.count; ++k)
      settings.emplace_back(field.Setting(k), field.kind == FieldKind::kNumber ? "4321"
                                              : field.names_file               ? "NEWNAME"
                                                                               : "NEW TEXT");
  }
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (!setting.setting.empty())
      settings.emplace_back(setting.setting, setting.name.ends_with("FORMAT")    ? "plain"
                                             : setting.name.ends_with("BOARD")   ? "wwiv"
                                             : setting.name.ends_with("SHOW")    ? "both"
                                             : setting.name.ends_with("SECONDS") ? "45"
                                                                                 : "TXT");
  }
  for (const auto& [name, value] : settings) {
    SCOPED_TRACE(name);
    PlainRun set = Sysop({"set", name + "=" + value});
    EXPECT_EQ(set.exit_status, 0) << set.errors;
    EXPECT_TRUE(set.output.starts_with(name + ": ")) << set.output;
    EXPECT_NE(set.output.find(" -> "), std::string::npos) << set.output;
    PlainRun get = Sysop({"get", name});
    EXPECT_EQ(get.exit_status, 0) << get.errors;
    EXPECT_EQ(get.output, value + "\n");
    EXPECT_NE(Sysop({"show"}).output.find(value), std::string::npos);
    EXPECT_NE(Sysop({"show", "--json"}).output.find(value), std::string::npos);
    PlainRun again = Sysop({"set", name + "=" + value});
    EXPECT_EQ(again.output.find(" -> "), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("(unchanged)"), std::string::npos) << again.output;
    // The editor copies what it is offered and changes nothing.
    PlainRun edit = Sysop(
        {"edit"}, {"VISUAL=/bin/cp -t " + (dir / "offered").string(), "TMPDIR=" + dir.path()});
    EXPECT_EQ(edit.exit_status, 0) << edit.errors;
    EXPECT_EQ(edit.errors, "vellamorinth-sysop: no setting changed\n");
    size_t copies = 0;
    for (const auto& offered : std::filesystem::directory_iterator(dir / "offered")) {
      std::ifstream in(offered.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("\n" + name + " = " + value + "\n"), std::string::npos) << text;
      std::filesystem::remove(offered.path());
      ++copies;
    }
    EXPECT_EQ(copies, 1u);
  }
}

// What the companion says of a name it does not know, and of a record it makes.
TEST_F(SysopTest, UnknownNamesAndANewRecordAreSaid) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"get", "luky-call"}, "no setting is named luky-call; did you mean lucky-call?\n"},
      {{"set", "display-formt=ansi"},
       "no setting is named display-formt; did you mean display-format?\n"},
      {{"get", "bottom-line"}, "did you mean bottom-line-1, bottom-line-2, "},
      {{"get", "lucky"}, "did you mean lucky-call?\n"},
      {{"get", "frobnicate"},
       "no setting is named frobnicate; the settings are " + sysop::CatalogueNames() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    PlainRun run = Sysop(c.args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_FALSE(dir.Exists(kRecord));
  }
  PlainRun made = Sysop({"set", "lucky-call=5"});
  EXPECT_EQ(made.exit_status, 0) << made.errors;
  EXPECT_EQ(made.output, "created VELLA-M.dat\nlucky-call: 0 -> 5\n");
  EXPECT_EQ(Sysop({"set", "lucky-call=6"}).output, "lucky-call: 5 -> 6\n");
}

// The editor a sysop chose, as crontab -e runs it: all the changes or none,
// and a refused edit kept for another try.
TEST_F(SysopTest, EditAppliesTheChangedLinesOrKeepsTheFile) {
  dir.MakeDirectory("tmp");
  // The editor's arguments come before the file's name.
  dir.Write("edit.sh",
            "sed -i -e \"s/^lucky-call = .*/lucky-call = $1/\" -e \"s/^hello-name = .*/hello-name "
            "= $2/\" \"$3\"\n");
  const std::string editor = "/bin/sh " + (dir / "edit.sh").string();
  WriteRecord(ReadyRecord(), "tail");
  std::string old = dir.Read(kRecord);
  auto edit = [&](const std::string& lucky, const std::string& hello) {
    return Sysop({"edit"}, {"TMPDIR=" + (dir / "tmp").string(),
                            "EDITOR=/bin/false",  // VISUAL comes first
                            "VISUAL=" + editor + " " + lucky + " " + hello});
  };

  PlainRun refused = edit("7000", "HELLO1.BBS");
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(dir.Read(kRecord), old);
  std::set<std::string> in_tmp;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp"))
    in_tmp.insert(entry.path().string());
  ASSERT_EQ(in_tmp.size(), 1u);
  EXPECT_NE(
      refused.errors.find(
          "hello-name: the hello screen name holds a \".\": it is the name without its extension"),
      std::string::npos)
      << refused.errors;
  EXPECT_NE(refused.errors.find("your edit is kept in " + *in_tmp.begin()), std::string::npos)
      << refused.errors;
  std::string kept_text =
      dir.Read("tmp/" + std::filesystem::path(*in_tmp.begin()).filename().string());
  EXPECT_NE(kept_text.find("\nlucky-call = 7000\n"), std::string::npos) << kept_text;
  EXPECT_NE(kept_text.find("\nhello-name = HELLO1.BBS\n"), std::string::npos) << kept_text;
  std::filesystem::remove(*in_tmp.begin());

  PlainRun done = edit("7000", "HELLO2");
  EXPECT_EQ(done.exit_status, 0) << done.errors;
  EXPECT_EQ(done.output, "lucky-call: 20 -> 7000\nhello-name: \"HELLO1\" -> \"HELLO2\"\n");
  ConfigRecord expected = ReadyRecord();
  expected.LuckyCall = 7000;
  expected.HelloName = "HELLO2";
  EXPECT_EQ(dir.Read(kRecord), RecordFileBytes(expected) + "tail");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));

  // Nothing changed, nothing written.
  old = dir.Read(kRecord);
  PlainRun same = edit("7000", "HELLO2");
  EXPECT_EQ(same.exit_status, 0) << same.errors;
  EXPECT_EQ(same.output, "");
  EXPECT_EQ(dir.Read(kRecord), old);
}

TEST_F(SysopTest, SetCreatesAMissingRecordFromZeroBytes) {
  PlainRun run = Sysop({"set", "lucky-call=7"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  std::string expected(kRecordSize, '\0');
  expected[132] = 7;
  EXPECT_EQ(dir.Read(kRecord), expected);
}

// While the winning screen is up, a new display file name would leave it up
// for good (the lucky call deletes the new name): refused unless --force.
TEST_F(SysopTest, SetRefusesToMoveTheDisplayFileWhileTheScreenIsUp) {
  ConfigRecord up = ReadyRecord();
  up.TotalCalls = 19;  // the writer has counted; the next call is the lucky one
  const std::string screen = WinningScreenBytes(up);
  struct Case {
    const char* name;
    int32_t total_calls;
    std::string file;  // at c/DISP/HELLO1.BBS; empty: none
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"hello-name, screen up", 19, screen, {"set", "hello-name=HELLO2"}, 2},
      {"display-dir, screen up", 19, screen, {"set", "display-dir=C:\\OTHER"}, 2},
      {"the screen left up after the lucky call", 21, screen, {"set", "hello-name=HELLO2"}, 2},
      {"the screen's bottom lines changed since", 19, "changed", {"set", "hello-name=HELLO2"}, 2},
      {"--force", 19, screen, {"set", "--force", "hello-name=HELLO2"}, 0},
      {"another setting, screen up", 19, screen, {"set", "bbs-name=New"}, 0},
      {"the same name again", 19, screen, {"set", "hello-name=hello1"}, 0},
      {"the sysop's own hello screen", 12, "my hello", {"set", "hello-name=HELLO2"}, 0},
      {"no screen", 19, "", {"set", "hello-name=HELLO2"}, 0},
      {"a name with a directory", 12, "", {"set", "hello-name=..\\X"}, 2},
      {"a name with an extension", 12, "", {"set", "hello-name=A.TXT"}, 2},
      {"a name with a drive", 12, "", {"set", "hello-name=C:X"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord record = ReadyRecord();
    record.TotalCalls = c.total_calls;
    WriteRecord(record);
    std::filesystem::remove(dir / "c/DISP/HELLO1.BBS");
    if (!c.file.empty()) dir.Write("c/DISP/HELLO1.BBS", c.file);
    const std::string before = dir.Read(kRecord);
    PlainRun run = Sysop(c.args);
    EXPECT_EQ(run.exit_status, c.status) << run.errors;
    if (c.status == 2) {
      EXPECT_EQ(dir.Read(kRecord), before);
      if (!c.file.empty()) {
        EXPECT_NE(run.errors.find((dir / "c/DISP/HELLO1.BBS").string() + " is up"),
                  std::string::npos)
            << run.errors;
      }
    } else {
      EXPECT_NE(dir.Read(kRecord), before);
    }
  }
}

// show and preview read only a whole record: they wait while a run holds it.
TEST_F(SysopTest, ShowAndPreviewWaitForTheRecordsLock) {
  WriteRecord(ReadyRecord());
  for (const char* command : {"show", "preview"}) {
    SCOPED_TRACE(command);
    const std::string output = (dir / "output").string();
    pid_t pid;
    {
      HeldLock lock(dir / kRecord, 0, kRecordLockLength);
      pid = StartWithoutTerminal({.args = {command},
                                  .cwd = dir.path(),
                                  .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()},
                                  .program = VELLA_SYSOP_BINARY,
                                  .clean_env = true},
                                 output);
      ASSERT_TRUE(WaitUntilBlocked(pid, WaitingForLock, "waiting for the record"));
      EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
      EXPECT_EQ(std::filesystem::file_size(output), 0u);
    }
    EXPECT_EQ(WaitForRun(pid), 0);
    EXPECT_GT(std::filesystem::file_size(output), 100u);
  }
}

// check tries the disk as the writing run will: as many bytes as the
// screen, put on disk.
TEST_F(SysopTest, CheckFindsAFullDisk) {
  WriteRecord(ReadyRecord());
  {
    ScopedFileSizeLimit full(1000);  // the screen is 1,719 bytes
    PlainRun check = Sysop({"check"});
    EXPECT_EQ(check.exit_status, 1);
    EXPECT_NE(check.output.find("problem: the winning screen cannot be written in the display "
                                "directory"),
              std::string::npos)
        << check.output;
  }
  EXPECT_EQ(dir.List(), (std::set<std::string>{kRecord, "c", "c/DISP"}));  // no probe left
}

TEST_F(SysopTest, PreviewRawIsWhatTheWritingRunWrites) {
  ConfigRecord record = ReadyRecord();
  record.TotalCalls = 18;  // the next call writes
  record.BottomLines[0] = "@0C@RED \xFF\xB0 @PAUSE@";
  record.BottomLines[1] = FixedText<kBottomLineSize>();
  WriteRecord(record);
  PlainRun preview = Sysop({"preview", "--raw"});
  EXPECT_EQ(preview.exit_status, 0) << preview.errors;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{kRecord, "c"}));
  EXPECT_FALSE(dir.Exists("c/DISP/HELLO1.BBS"));  // the preview writes nothing there

  PlainRun writer = RunWithoutTerminal({.cwd = dir.path(),
                                        .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()},
                                        .clean_env = true,
                                        .input = "x"});
  EXPECT_EQ(writer.exit_status, 0);
  EXPECT_EQ(preview.output, dir.Read("c/DISP/HELLO1.BBS"));
  EXPECT_EQ(preview.output.size(), 1719u);
}

TEST_F(SysopTest, PreviewOnATerminalShowsTheColoursAndGlyphs) {
  ConfigRecord record = ReadyRecord();
  record.BottomLines[0] = "WELL \x1b[2J DONE";
  WriteRecord(record);
  for (bool no_colour : {false, true}) {
    SCOPED_TRACE(no_colour);
    std::vector<std::string> env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()};
    if (no_colour) env.push_back("NO_COLOR=1");
    PtySession session({.args = {"preview"},
                        .cwd = dir.path(),
                        .env = env,
                        .program = VELLA_SYSOP_BINARY,
                        .clean_env = true});
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
    // With colour the page clears the screen first; without, nothing acts on
    // the terminal. Either way it starts at the top of a fresh one.
    EXPECT_EQ(session.RawOutput().find("\x1b[2J") != std::string::npos, !no_colour);
    if (no_colour) {
      EXPECT_EQ(session.RawOutput().find('\x1b'), std::string::npos);
    }
    auto cell = [&](int row, int column) { return session.Cell(row + 1, column); };
    struct Expected {
      int row, column;
      char32_t character;
      int foreground, background;
    };
    const Expected cells[] = {
        {0, 1, U' ', 15, 1},  {0, 6, U'V', 12, 1},   {0, 79, U' ', 15, 0}, {1, 2, U'┌', 14, 0},
        {2, 4, U'╓', 10, 0},  {5, 23, U'╓', 11, 0},  {8, 8, U'─', 13, 0},  {13, 78, U'┘', 14, 0},
        {14, 9, U'W', 14, 0}, {14, 14, U'←', 14, 0}, {14, 78, U' ', 7, 0},
    };
    for (const Expected& e : cells) {
      SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
      CellInfo info = cell(e.row, e.column);
      EXPECT_EQ(info.character, e.character);
      EXPECT_EQ(info.foreground, no_colour ? 7 : e.foreground);
      EXPECT_EQ(info.background, no_colour ? 0 : e.background);
    }
  }
}

// A terminal with a light background shows its own colour wherever a cell
// is not painted, and one narrower than the page must not wrap it.
TEST_F(SysopTest, PreviewPaintsEveryCellAndIsClippedToTheWindow) {
  ConfigRecord record = ReadyRecord();
  record.BottomLines[5] = "@1F@ON BLUE";
  WriteRecord(record);
  auto preview = [&](int rows, int columns, const char* term) {
    return std::make_unique<PtySession>(
        SessionOptions{.args = {"preview"},
                       .cwd = dir.path(),
                       .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()},
                       .rows = rows,
                       .columns = columns,
                       .term = term,
                       .program = VELLA_SYSOP_BINARY,
                       .clean_env = true});
  };
  std::unique_ptr<PtySession> full = preview(25, 80, "xterm");
  ASSERT_TRUE(full->WaitForExit());
  EXPECT_EQ(full->Cell(20, 9).background, 1);  // the sysop's own code acts
  for (auto [rows, columns, term] :
       {std::tuple{25, 80, "xterm"}, {25, 80, "screen"}, {20, 60, "xterm"}, {20, 60, "screen"}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + " " + term);
    std::unique_ptr<PtySession> session = preview(rows, columns, term);
    ASSERT_TRUE(session->WaitForExit());
    EXPECT_EQ(session->ExitStatus(), 0);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        CellInfo cell = session->Cell(r, c), expected = full->Cell(r, c);
        ASSERT_FALSE(cell.default_background) << r << "," << c;
        ASSERT_EQ(cell.character, expected.character) << r << "," << c;
        ASSERT_EQ(cell.foreground, expected.foreground) << r << "," << c;
        ASSERT_EQ(cell.background, expected.background) << r << "," << c;
      }
    }
  }
}

TEST_F(SysopTest, PreviewPngDrawsAPicture) {
  WriteRecord(ReadyRecord());
  PlainRun run = Sysop({"preview", "--png", "screen.png"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  std::string png = dir.Read("screen.png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // 80 columns and the page's 21 rows, 8x16 pixels each.
  EXPECT_EQ(png.substr(16, 8), "\0\0\x02\x80\0\0\x01\x50"s);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{kRecord, "c", "screen.png"}));

  // "-" is standard output; a relative name is the working directory's, not --dir's.
  PlainRun piped = Sysop({"preview", "--png", "-"});
  EXPECT_EQ(piped.exit_status, 0) << piped.errors;
  EXPECT_EQ(piped.output, dir.Read("screen.png"));
  dir.MakeDirectory("elsewhere");
  PlainRun from = RunWithoutTerminal({.args = {"--dir", dir.path(), "preview", "--png", "x.png"},
                                      .cwd = (dir / "elsewhere").string(),
                                      .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()},
                                      .program = VELLA_SYSOP_BINARY,
                                      .clean_env = true});
  EXPECT_EQ(from.exit_status, 0) << from.errors;
  EXPECT_EQ(dir.Read("elsewhere/x.png"), dir.Read("screen.png"));
  EXPECT_FALSE(dir.Exists("x.png"));
}

// The board's display format, as show names it and preview writes it.
TEST_F(SysopTest, ShowAndPreviewFollowTheDisplayFormat) {
  WriteRecord(ReadyRecord());
  dir.Write("vellamorinth.conf", "VELLAMORINTH_DISPLAY_FORMAT=ctrl-a\n");
  PlainRun show = Sysop({"show"});
  EXPECT_NE(show.output.find("Display file (DOS):   C:\\DISP\\HELLO1.MSG\n"), std::string::npos)
      << show.output;
  EXPECT_NE(
      show.output.find("  VELLAMORINTH_DISPLAY_FORMAT     ctrl-a (vellamorinth.conf line 1)\n"),
      std::string::npos)
      << show.output;
  PlainRun json = Sysop({"show", "--json"},
                        {"VELLAMORINTH_DISPLAY_FORMAT=ansi", "VELLAMORINTH_DISPLAY_EXTENSION=gr1"});
  EXPECT_NE(json.output.find("  \"display_file_dos\": \"C:\\\\DISP\\\\HELLO1.gr1\",\n"),
            std::string::npos)
      << json.output;
  EXPECT_NE(json.output.find("\"VELLAMORINTH_DISPLAY_FORMAT\": {\"value\": \"ansi\", \"source\": "
                             "\"environment\""),
            std::string::npos)
      << json.output;
  dir.Write("vellamorinth.conf", "");
  for (DisplayFormat format :
       {DisplayFormat::kAnsi, DisplayFormat::kCtrlA, DisplayFormat::kPlain}) {
    std::string name(host::DisplayFormatName(format));
    SCOPED_TRACE(name);
    std::string expected = WinningScreenBytes(ReadyRecord(), format);
    EXPECT_EQ(Sysop({"preview", "--raw"}, {"VELLAMORINTH_DISPLAY_FORMAT=" + name}).output,
              expected);
    EXPECT_EQ(Sysop({"preview", "--raw", "--format", name}).output, expected);
  }
  PlainRun bad = Sysop({"preview", "--format=html"});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_NE(bad.errors.find("names no display format (at, ansi, ctrl-a, plain)"), std::string::npos)
      << bad.errors;
}

// A byte the board's format reads as a code has no place in a bottom line:
// set refuses it, check finds it where another way put it there.
TEST_F(SysopTest, ABottomLineCodeByteOfTheFormatIsRefusedAndFound) {
  struct Case {
    const char* format;
    const char* typed;  // UTF-8: U+2190 is ESC's glyph, U+263A Ctrl-A's
    const char* stored;
    bool refused;
  };
  const Case cases[] = {
      {"at", "\u2190[2J \u263A", "\x1b[2J \x01", false},
      {"ansi", "\u2190[2J", "\x1b[2J", true},
      {"ansi", "\u263AHI", "\x01HI", false},
      {"ctrl-a", "\u263AHI", "\x01HI", true},
      {"ctrl-a", "\u2190[2J", "\x1b[2J", false},
      {"plain", "\u2190[2J \u263A", "\x1b[2J \x01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.typed);
    WriteRecord(ReadyRecord());
    std::vector<std::string> env = {"VELLAMORINTH_DISPLAY_FORMAT="s + c.format};
    const std::string before = dir.Read(kRecord);
    // Typed, a control byte is refused in every format.
    PlainRun typed = Sysop({"set", "bottom-line-2="s + c.typed}, env);
    EXPECT_EQ(typed.exit_status, 2) << typed.errors;
    EXPECT_NE(typed.errors.find("is a control byte in code page 437"), std::string::npos)
        << typed.errors;
    EXPECT_EQ(dir.Read(kRecord), before);
    // Already in the record, it is refused by a change to a format that reads it.
    ConfigRecord record = ReadyRecord();
    record.BottomLines[1] = c.stored;
    WriteRecord(record);
    const std::string stored = dir.Read(kRecord);
    PlainRun set = Sysop({"set", "display-format="s + c.format});
    EXPECT_EQ(set.exit_status, c.refused ? 2 : 0) << set.errors;
    if (c.refused) {
      EXPECT_EQ(dir.Read(kRecord), stored);
      EXPECT_FALSE(dir.Exists("vellamorinth.conf"));
      EXPECT_NE(set.errors.find("bottom-line-2 holds "), std::string::npos) << set.errors;
    }
    std::filesystem::remove(dir / "vellamorinth.conf");
    PlainRun check = Sysop({"check"}, env);
    bool found = check.output.find("problem: bottom line 2 holds ") != std::string::npos;
    EXPECT_EQ(found, c.refused) << check.output;
    if (c.refused) {
      EXPECT_EQ(check.exit_status, 1);
    }
  }
}

// While the screen is up the lucky call removes it under the name the board
// has then: a change of format waits for it, unless forced; a screen left
// under the old name is found.
TEST_F(SysopTest, AChangeOfFormatWhileTheScreenIsUp) {
  ConfigRecord record = ReadyRecord();
  record.TotalCalls = 19;  // the lucky call is next
  WriteRecord(record);
  dir.Write("c/DISP/HELLO1.BBS", WinningScreenBytes(record));
  PlainRun refused = Sysop({"set", "display-format=ansi"});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.errors.find("HELLO1.BBS is up"), std::string::npos) << refused.errors;
  EXPECT_FALSE(dir.Exists("vellamorinth.conf"));

  dir.Write("vellamorinth.conf", "# the board\nVELLAMORINTH_DRIVE_C=/srv\n");
  PlainRun forced = Sysop({"--force", "set", "display-format=ANSI", "lucky-call=30"});
  EXPECT_EQ(forced.exit_status, 0) << forced.errors;
  EXPECT_EQ(dir.Read("vellamorinth.conf"),
            "# the board\nVELLAMORINTH_DRIVE_C=/srv\nVELLAMORINTH_DISPLAY_FORMAT=ansi\n");
  EXPECT_EQ(RecordInFile(dir.Read(kRecord)).LuckyCall, 30);
  EXPECT_FALSE(dir.Exists("c/DISP/HELLO1.BBS")) << forced.output;  // forced: taken down

  // One left by a change of format made by hand.
  dir.Write("c/DISP/HELLO1.BBS", WinningScreenBytes(record));
  PlainRun check = Sysop({"check"});  // the format as vellamorinth.conf has it now
  EXPECT_NE(check.output.find("warning: " + (dir / "c/DISP/HELLO1.BBS").string() +
                              " is a winning screen in the at format, left by a change of "
                              "format"),
            std::string::npos)
      << check.output;
  dir.Write("c/DISP/HELLO1.BBS", "the sysop's own hello screen");
  check = Sysop({"check"});
  EXPECT_EQ(check.output.find("left by a change of format"), std::string::npos) << check.output;
}

// hook: the board's own place for the run, and a wrapper that a shell runs
// as it stands, the settings of this environment in it, quoted: run for the
// lucky call, it counts it and logs the removal where the setting says.
TEST_F(SysopTest, HookPrintsTheBoardsStepsAndAWrapperThatRuns) {
  ConfigRecord record = ReadyRecord();
  record.TotalCalls = record.LuckyCall - 1;
  struct Case {
    const char* board;
    const char* hook;
    const char* never;  // the pre-login screens it names; empty: none
  };
  const Case cases[] = {
      {"wwiv", "LOGON_CMD in wwiv.ini", "welcome"},
      {"synchronet", "\"Execute on Event\" set to Logon", "answer, banner"},
      {"mystic", "after login1 to login9", ""},
      {"enigma", "a door menu", ""},
      {"wildcat", "the logon batch file", ""},
  };
  const std::string log = (dir / "it's here.log").string();
  std::string program_directory = VELLA_BINARY;
  program_directory.erase(program_directory.rfind('/'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    WriteRecord(record);
    PlainRun hook =
        Sysop({"hook"}, {std::string("VELLAMORINTH_BOARD=") + c.board, "VELLAMORINTH_LOG=" + log});
    EXPECT_EQ(hook.exit_status, 0) << hook.errors;
    EXPECT_NE(hook.output.find(c.hook), std::string::npos) << hook.output;
    size_t never = hook.output.find("  never use          ");
    if (*c.never) {
      EXPECT_NE(hook.output.find("  never use          "s + c.never + ": shown before login"),
                std::string::npos)
          << hook.output;
    } else {
      EXPECT_EQ(never, std::string::npos) << hook.output;
    }
    size_t script = hook.output.find("#!/bin/sh\n");
    ASSERT_NE(script, std::string::npos) << hook.output;
    // The steps fit a terminal's 80 columns.
    std::istringstream steps(hook.output.substr(0, script));
    for (std::string line; std::getline(steps, line);) EXPECT_LE(line.size(), 78u) << line;
    std::string wrapper = hook.output.substr(script);
    dir.Write("lucky", wrapper);
    EXPECT_NE(wrapper.find("export VELLAMORINTH_LOG='" + dir.path() + "/it'\\''s here.log'\n"),
              std::string::npos)
        << wrapper;
    EXPECT_NE(wrapper.find("export VELLAMORINTH_BOARD='" + std::string(c.board) + "'\n"),
              std::string::npos);

    // From anywhere, with only the program on its PATH.
    std::string logged = dir.Exists("it's here.log") ? dir.Read("it's here.log") : "";
    PlainRun run = RunWithoutTerminal({.args = {(dir / "lucky").string()},
                                       .cwd = "/",
                                       .env = {"PATH=" + program_directory + ":/usr/bin:/bin"},
                                       .program = "/bin/sh",
                                       .clean_env = true});
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(RecordInFile(dir.Read(kRecord)).TotalCalls, record.LuckyCall);
    ASSERT_TRUE(dir.Exists("it's here.log"));
    std::string log_now = dir.Read("it's here.log");
    ASSERT_GT(log_now.size(), logged.size());
    EXPECT_NE(log_now.substr(logged.size()).find("call " + std::to_string(record.LuckyCall) + ": "),
              std::string::npos)
        << log_now;
  }
}

TEST_F(SysopTest, HelpAndVersion) {
  PlainRun help = Sysop({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: vellamorinth-sysop [--dir DIR] COMMAND"))
      << help.output;
  // Every command's usage, and every setting's name (a row of several by its
  // first and last).
  std::string flowed = help.output;
  std::replace(flowed.begin(), flowed.end(), '\n', ' ');
  for (const char* command : {"show", "check", "preview", "set", "get", "edit", "hook", "help"}) {
    SCOPED_TRACE(command);
    PlainRun one = Sysop({"help", command});
    EXPECT_EQ(one.exit_status, 0);
    EXPECT_TRUE(one.output.starts_with("Usage: vellamorinth-sysop "s + command)) << one.output;
    // The overview lists the command by the usage its own help gives.
    std::string usage = one.output.substr(0, one.output.find('\n')).substr(26);
    EXPECT_NE(help.output.find("\n  " + usage), std::string::npos) << usage;
    EXPECT_EQ(Sysop({command, "--help"}).output, one.output);
  }
  for (const sysop::CatalogueEntry& entry : sysop::Catalogue()) {
    bool listed = !entry.field || entry.field->index == 0 ||
                  entry.field->index + 1 == entry.field->field->count;
    if (listed) {
      EXPECT_NE(flowed.find(entry.name), std::string::npos) << entry.name;
    }
  }
  PlainRun version = Sysop({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.output.starts_with("vellamorinth-sysop ")) << version.output;
  EXPECT_EQ(version.output.find_first_not_of("0123456789.", 19), version.output.size() - 1);

  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        {"frobnicate"},
                                        {"show", "--bogus"},
                                        {"help", "nothing"},
                                        {"show", "extra"},
                                        {"preview", "--raw", "--png", "x.png"},
                                        {"--dir"}}) {
    PlainRun run = Sysop(args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.errors.starts_with("vellamorinth-sysop: ")) << run.errors;
  }
}

// On the terminal itself, with colour if it has any: each command's text in
// the terminal's characters, with stand-ins for what they lack, and never a
// byte an 8-bit terminal takes for a control (0x80 to 0x9F).
TEST_F(SysopTest, OutputFollowsTheTerminalsCharsetAndColours) {
  ConfigRecord record = ReadyRecord();
  record.BbsName = "Caf\x82 \x90\x98\x9F \xC9\xCD\xBB";  // é É ÿ ƒ ╔═╗
  record.BottomLines[0] = "WELL \x1b[2J DONE";
  WriteRecord(record);
  struct Case {
    const char* name;
    std::string env, term;
    const char* bbs_name;  // as show shows it
    bool colour, utf8, ascii;
  };
  const Case cases[] = {
      {"Latin-1", "LANG=de_DE.ISO-8859-1", "xterm", "Caf\xE9 \xC9\xFF\x66 +=+", true, false, false},
      {"C", "LANG=C", "xterm", "Cafe Eyf +=+", true, false, true},
      {"no colour", "LANG=C.UTF-8", "dumb", "Caf\xC3\xA9 \xC3\x89\xC3\xBF\xC6\x92 \xE2\x95\x94",
       false, true, false},
  };
  for (const Case& c : cases) {
    for (std::vector<std::string> args : {std::vector<std::string>{"show"},
                                          {"show", "--json"},
                                          {"check"},
                                          {"preview"},
                                          {"help", "show"},
                                          {"show", "\xC3\xA9\xC2\x9B"}}) {
      SCOPED_TRACE(std::string(c.name) + ": " + args[0] + " " + args.back());
      PtySession session({.args = args,
                          .cwd = dir.path(),
                          .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string(), c.env},
                          .term = c.term,
                          .program = VELLA_SYSOP_BINARY,
                          .clean_env = true});
      ASSERT_TRUE(session.WaitForExit());
      const std::string& out = session.RawOutput();
      int c1 = 0, beyond_ascii = 0;
      for (char byte : out) {
        auto value = static_cast<uint8_t>(byte);
        c1 += value >= 0x80 && value < 0xA0;
        beyond_ascii += value >= 0x80;
      }
      EXPECT_TRUE(c.utf8 || c1 == 0) << out;
      EXPECT_TRUE(!c.ascii || beyond_ascii == 0) << out;
      EXPECT_TRUE(c.colour || out.find('\x1b') == std::string::npos) << out;
      if (args.size() == 1 && args[0] == "show") {
        EXPECT_NE(out.find(c.bbs_name), std::string::npos) << out;
      } else if (args[0] == "check") {
        EXPECT_EQ(out.find("\x1b[32mok:") != std::string::npos, c.colour) << out;
      }
    }
  }
}

// Ctrl+C while the companion waits for the record that a counted run holds:
// it ends by that signal, says so, and leaves the record as it was.
TEST_F(SysopTest, CtrlCInTheLockWaitEndsByTheSignal) {
  WriteRecord(ReadyRecord());
  const std::string before = dir.Read(kRecord);
  for (std::vector<std::string> args :
       {std::vector<std::string>{"show"}, {"check"}, {"set", "lucky-call=5"}}) {
    SCOPED_TRACE(args[0]);
    HeldLock lock(dir / kRecord, 0, kRecordLockLength);
    PtySession session({.args = args,
                        .cwd = dir.path(),
                        .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()},
                        .program = VELLA_SYSOP_BINARY,
                        .clean_env = true});
    // It waits once it catches SIGINT: its handlers go in for the wait.
    auto catches_interrupt = [&] {
      std::ifstream status("/proc/" + std::to_string(session.pid()) + "/status");
      for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
          return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
      return false;
    };
    ASSERT_TRUE(PumpUntil(session, catches_interrupt));
    ASSERT_TRUE(WaitUntilBlocked(session, WaitingForLock, "waiting for the record"));
    session.Send("\x03");
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 128 + SIGINT);
    EXPECT_NE(session.RawOutput().find("vellamorinth-sysop: ended by signal 2 (Interrupt)"),
              std::string::npos)
        << session.RawOutput();
    EXPECT_EQ(session.RawOutput().find("terminate"), std::string::npos);
    EXPECT_EQ(dir.Read(kRecord), before);
  }
}

// Ctrl+Z while the companion waits for the record stops it, as it would any
// command; continued, it goes on waiting and finishes once the lock is free.
TEST_F(SysopTest, CtrlZInTheLockWaitStopsIt) {
  WriteRecord(ReadyRecord());
  auto lock = std::make_optional<HeldLock>(dir / kRecord, 0, kRecordLockLength);
  PtySession session({.args = {"show"},
                      .cwd = dir.path(),
                      .env = {"VELLAMORINTH_DRIVE_C=" + (dir / "c").string()},
                      .program = VELLA_SYSOP_BINARY,
                      .clean_env = true,
                      .job_control = true});
  ASSERT_TRUE(WaitUntilBlocked(session, WaitingForLock, "waiting for the record"));
  session.Send("\x1a");
  ASSERT_TRUE(session.WaitUntilStopped());
  session.Signal(SIGCONT);
  lock.reset();
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0) << session.RawOutput();
  EXPECT_NE(session.RawOutput().find("Night Owl BBS"), std::string::npos) << session.RawOutput();
}

}  // namespace
}  // namespace vella::testing
