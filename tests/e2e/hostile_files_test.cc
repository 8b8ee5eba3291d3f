// Files the programs read, in every form a board's disk may hold them: what
// a counted run does and logs, and what check says of each, row by row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella::testing {
namespace {

constexpr char kUnexpected[] = "Unexpected Error.... contact author";
constexpr int32_t kCount = 5;
constexpr uid_t kNobody = 65534;

// The board in work/, its display directory c/DISP, its log beside them,
// each reachable and writable by another user too.
class Board {
 public:
  Board() {
    chmod(board.path().c_str(), 0755);
    board.MakeDirectory("work");
    board.MakeDirectory("c/DISP");
    for (const char* directory : {"work", "c", "c/DISP"}) chmod((board / directory).c_str(), 0777);
    board.Write("log", "");
    chmod((board / "log").c_str(), 0666);
    ConfigRecord record;
    record.BbsName = "Night Owl BBS";
    record.SysopName = "Ada Sysop";
    record.DisplayDir = "C:\\DISP";
    record.HelloName = "HELLO1";
    record.TotalCalls = kCount;
    record.LuckyCall = 100;
    board.Write(RecordPath("work"), RecordFileBytes(record));
    chmod((board / RecordPath("work")).c_str(), 0666);
  }

  // `program` with `args` in work/, as `user` (0: root).
  PlainRun Run(const std::string& program, std::vector<std::string> args, uid_t user) const {
    PlainRunOptions options{.cwd = board / "work",
                            .env = {"VELLAMORINTH_DRIVE_C=" + (board / "c").string(),
                                    "VELLAMORINTH_LOG=" + (board / "log").string()},
                            .clean_env = true};
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$@\"", "sh"};
    if (user != 0) {
      std::string id = std::to_string(user);
      options.args.insert(options.args.end(),
                          {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    options.args.push_back(program);
    options.args.insert(options.args.end(), args.begin(), args.end());
    return RunWithoutTerminal(options);
  }

  int32_t Count() const { return RecordInFile(board.Read(RecordPath("work"))).TotalCalls; }

  // The log's events, without the time and the process.
  std::vector<std::string> LogEvents() const {
    std::vector<std::string> events;
    std::istringstream lines(board.Read("log"));
    for (std::string line; std::getline(lines, line);) {
      size_t at = line.find("]: ");
      events.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    return events;
  }

  TempDir board;
};

TEST(HostileFilesTest, WhatTheRunAndCheckSayOfEachFile) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    uid_t user;
    // The run: whether it counts (or shows the error report), and its one
    // log line; empty for none.
    bool counts;
    std::string logged;
    // check: its exit status and how one line begins, level first.
    int check_status;
    std::string finding;
  };
  const std::string unreadable = "vellamorinth.conf cannot be read: ";
  const std::string defaults = "; only the environment's settings are used";
  const Case cases[] = {
      {"no vellamorinth.conf", [](const TempDir&) {}, 0, true, "", 0, ""},
      {"vellamorinth.conf a link that leads round in a circle",
       [](const TempDir& d) {
         std::filesystem::create_symlink("loop", d / "work/vellamorinth.conf");
         std::filesystem::create_symlink("vellamorinth.conf", d / "work/loop");
       },
       0, true, "setting: " + unreadable + "Too many levels of symbolic links" + defaults, 0,
       "warning: " + unreadable + "Too many levels of symbolic links" + defaults},
      {"vellamorinth.conf that this user may not read",
       [](const TempDir& d) {
         d.Write("work/vellamorinth.conf", "VELLAMORINTH_LOCK_SECONDS=60\n");
         chmod((d / "work/vellamorinth.conf").c_str(), 0600);
       },
       kNobody, true, "setting: " + unreadable + "Permission denied" + defaults, 0,
       "warning: " + unreadable + "Permission denied" + defaults},
      {"vellamorinth.conf a directory",
       [](const TempDir& d) { d.MakeDirectory("work/vellamorinth.conf"); }, 0, true,
       "setting: vellamorinth.conf is not a regular file" + defaults, 0,
       "warning: vellamorinth.conf is not a regular file" + defaults},
      {"VELLA-M.dat a link to a share that is not mounted",
       [](const TempDir& d) {
         std::filesystem::rename(d / RecordPath("work"), d / "work/real.dat");
         d.MakeDirectory("work/mnt-shared");
         std::filesystem::create_symlink("mnt-shared/VELLA-M.dat", d / RecordPath("work"));
       },
       0, false,
       "failure: cannot open the record @/work/VELLA-M.dat: a link to mnt-shared/VELLA-M.dat, "
       "which does not exist",
       1,
       "problem: cannot open the record @/work/VELLA-M.dat: a link to mnt-shared/VELLA-M.dat, "
       "which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;  // each row on a board of its own
    c.make(b.board);
    auto placed = [&](std::string text) {  // @ for the board's directory
      if (size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, b.board.path());
      return text;
    };
    PlainRun run = b.Run(VELLA_BINARY, {}, c.user);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output.find(kUnexpected) == std::string::npos, c.counts) << run.output;
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(placed(c.logged));
    EXPECT_EQ(b.LogEvents(), expected);
    if (c.counts) {
      EXPECT_EQ(b.Count(), kCount + 1);
    } else if (std::filesystem::exists(b.board / RecordPath("work"))) {
      EXPECT_EQ(b.Count(), kCount);
    }
    // Nothing is made through a link that leads nowhere.
    if (std::filesystem::exists(b.board / "work/mnt-shared")) {
      EXPECT_TRUE(std::filesystem::is_empty(b.board / "work/mnt-shared"));
    }

    PlainRun check = b.Run(VELLA_SYSOP_BINARY, {"check"}, c.user);
    EXPECT_EQ(check.exit_status, c.check_status) << check.output << check.errors;
    if (c.finding.empty()) {
      EXPECT_EQ(check.output.find("warning: "), std::string::npos) << check.output;
    } else {
      EXPECT_NE(("\n" + check.output).find("\n" + placed(c.finding)), std::string::npos)
          << check.output;
    }
  }
}

}  // namespace
}  // namespace vella::testing
