// Files the programs read, in every form a board's disk may hold them: what
// a counted run does and logs, and what check says of each, row by row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/file_state.h"
#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella::testing {
namespace {

constexpr char kUnexpected[] = "Unexpected Error.... contact author";
constexpr int32_t kCount = 5;
constexpr int32_t kLuckyCall = 100;
constexpr uid_t kNobody = 65534;

// The board in work/, its display directory c/DISP, its log beside them,
// each reachable and writable by another user too.
class Board {
 public:
  explicit Board(int32_t total_calls) {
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
    record.TotalCalls = total_calls;
    record.LuckyCall = kLuckyCall;
    board.Write(RecordPath("work"), RecordFileBytes(record));
    chmod((board / RecordPath("work")).c_str(), 0666);
    board.Write("record", RecordFileBytes(record));  // a copy, for a board on its own disk
  }

  // `program` with `args` in work/, as `user` (0: root), with `env` added.
  // With `full_disk` (shell commands), work/ is a small file system of its
  // own that those commands fill after making what they make in it.
  PlainRun Run(const std::string& program, std::vector<std::string> args, uid_t user,
               const std::vector<std::string>& env,
               const std::optional<std::string>& full_disk) const {
    PlainRunOptions options{.cwd = board / "work",
                            .env = {"VELLAMORINTH_DRIVE_C=" + (board / "c").string(),
                                    "VELLAMORINTH_LOG=" + (board / "log").string()},
                            .clean_env = true};
    options.env.insert(options.env.end(), env.begin(), env.end());
    if (full_disk) {
      options.program = "/usr/bin/unshare";
      options.args = {"--mount",
                      "--propagation",
                      "private",
                      "/bin/sh",
                      "-c",
                      "mount -t tmpfs -o size=64k tmpfs \"$PWD\" && cd \"$PWD\" && " + *full_disk +
                          " && { dd if=/dev/zero of=fill bs=4096 2>/dev/null; exec \"$@\"; }",
                      "sh"};
    } else {
      options.program = "/bin/sh";
      options.args = {"-c", "exec \"$@\"", "sh"};
    }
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

// COMSPEC's program, and the winning screen up for it to remove.
void MakeComspec(const TempDir& d, const std::string& contents) {
  d.Write("c/CMD.EXE", contents);
  chmod((d / "c/CMD.EXE").c_str(), 0755);
  d.Write("c/DISP/HELLO1.BBS", "the winning screen");
}

TEST(HostileFilesTest, WhatTheRunAndCheckSayOfEachFile) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make = [](const TempDir&) {};
    std::vector<std::string> env = {};
    std::optional<std::string> full_disk = std::nullopt;
    int32_t total_calls = kCount;
    uid_t user = 0;
    // The run: whether it counts, whether it shows the error report, and
    // its log lines (@ the board's directory).
    bool counts = true;
    bool reported = false;
    std::vector<std::string> logged = {};
    // check: how many problems it finds (exit status 1 for any), and how
    // one line begins, level first; empty for no warning at all.
    int problems = 0;
    std::string finding = "";
  };
  const std::string unreadable = "vellamorinth.conf cannot be read: ";
  const std::string defaults = "; only the environment's settings are used";
  const std::string too_long =
      "cannot read the board's settings @/work/vellamorinth.conf: it is longer than the 65536 "
      "bytes such a file may hold" +
      defaults;
  const std::string comspec = "COMSPEC=C:\\CMD.EXE names @/c/CMD.EXE, which cannot be started: ";
  const std::string no_format =
      "it is neither a program nor a script with a #! line: the system cannot start it";
  const Case cases[] = {
      {.name = "no vellamorinth.conf"},
      {.name = "vellamorinth.conf a link that leads round in a circle",
       .make =
           [](const TempDir& d) {
             std::filesystem::create_symlink("loop", d / "work/vellamorinth.conf");
             std::filesystem::create_symlink("vellamorinth.conf", d / "work/loop");
           },
       .logged = {"setting: " + unreadable + "Too many levels of symbolic links" + defaults},
       .finding = "warning: " + unreadable + "Too many levels of symbolic links" + defaults},
      {.name = "vellamorinth.conf that this user may not read",
       .make =
           [](const TempDir& d) {
             d.Write("work/vellamorinth.conf", "VELLAMORINTH_LOCK_SECONDS=60\n");
             chmod((d / "work/vellamorinth.conf").c_str(), 0600);
           },
       .user = kNobody,
       .logged = {"setting: " + unreadable + "Permission denied" + defaults},
       .finding = "warning: " + unreadable + "Permission denied" + defaults},
      {.name = "vellamorinth.conf a directory",
       .make = [](const TempDir& d) { d.MakeDirectory("work/vellamorinth.conf"); },
       .logged = {"setting: vellamorinth.conf is not a regular file" + defaults},
       .finding = "warning: vellamorinth.conf is not a regular file" + defaults},
      {.name = "vellamorinth.conf of 64 KiB, the most it may hold",
       .make =
           [](const TempDir& d) {
             d.Write("work/vellamorinth.conf",
                     "VELLAMORINTH_LOCK_SECONDS=60\n" + std::string(65536 - 30, '#') + "\n");
           }},
      {.name = "vellamorinth.conf of 64 KiB and a byte",
       .make =
           [](const TempDir& d) {
             d.Write("work/vellamorinth.conf",
                     "VELLAMORINTH_LOCK_SECONDS=60\n" + std::string(65536 - 29, '#') + "\n");
           },
       .logged = {"setting: " + too_long},
       .finding = "warning: " + too_long},
      {.name = "vellamorinth.conf of a gigabyte, mostly a hole",
       .make =
           [](const TempDir& d) {
             d.Write("work/vellamorinth.conf", "");
             std::filesystem::resize_file(d / "work/vellamorinth.conf", uintmax_t{1} << 30);
           },
       .logged = {"setting: " + too_long},
       .finding = "warning: " + too_long},
      {.name = "VELLA-M.dat a link to a share that is not mounted",
       .make =
           [](const TempDir& d) {
             std::filesystem::remove(d / RecordPath("work"));
             d.MakeDirectory("work/mnt-shared");
             std::filesystem::create_symlink("mnt-shared/VELLA-M.dat", d / RecordPath("work"));
           },
       .counts = false,
       .reported = true,
       .logged = {"failure: cannot open the record @/work/VELLA-M.dat: a link to "
                  "mnt-shared/VELLA-M.dat, which does not exist"},
       .problems = 1,
       .finding = "problem: cannot open the record @/work/VELLA-M.dat: a link to "
                  "mnt-shared/VELLA-M.dat, which does not exist"},
      {.name = "VELLA-M.dat of 0 bytes on a full disk",
       .full_disk = ": > VELLA-M.dat",
       .counts = false,
       .reported = true,
       .logged = {"failure: cannot write the record @/work/VELLA-M.dat: No space left on device"},
       // The count and the lucky call read as 0, the display file unnamed.
       .problems = 3,
       .finding = "problem: the record's file system has no space left to grow it to 496 bytes"},
      {.name = "no VELLA-M.dat on a full disk",
       .full_disk = "true",
       .counts = false,
       .reported = true,
       .logged = {"failure: cannot write the record @/work/VELLA-M.dat: No space left on device"},
       .problems = 2,
       .finding = "problem: the record's file system has no space left to make it"},
      {.name = "VELLA-M.dat of 300 bytes on a full disk: its block holds 496",
       .full_disk = "head -c 300 ../record > VELLA-M.dat",
       .finding = "warning: the record VELLA-M.dat holds 300 bytes"},
      {.name = "the board's own screen of 4 MiB and a byte, mostly a hole, at the writer",
       .make =
           [](const TempDir& d) {
             d.Write("c/DISP/HELLO1.BBS", "");
             std::filesystem::resize_file(d / "c/DISP/HELLO1.BBS", host::kLookedAtFileLimit + 1);
           },
       .total_calls = kLuckyCall - 2,
       .reported = true,
       .logged = {"failure: cannot read the board's screen @/c/DISP/HELLO1.BBS: it is longer than "
                  "the 4194304 bytes such a file may hold"}},
      {.name = "COMSPEC a script whose interpreter is missing",
       .make = [](const TempDir& d) { MakeComspec(d, "#!/nonexistent/sh\n"); },
       .env = {"COMSPEC=C:\\CMD.EXE"},
       .total_calls = kLuckyCall - 1,
       .reported = true,
       .logged = {"failure: cannot start the command interpreter @/c/CMD.EXE: No such file or "
                  "directory"},
       .problems = 1,
       .finding = "problem: " + comspec +
                  "its interpreter /nonexistent/sh cannot be started: it does not exist"},
      {.name = "COMSPEC a file with the run bit in no format the kernel starts",
       .make = [](const TempDir& d) { MakeComspec(d, "del %1\r\n"); },
       .env = {"COMSPEC=C:\\CMD.EXE"},
       .total_calls = kLuckyCall - 1,
       .reported = true,
       .logged = {"failure: cannot start the command interpreter @/c/CMD.EXE: Exec format error"},
       .problems = 1,
       .finding = "problem: " + comspec + no_format},
      {.name = "VELLAMORINTH_LOG a directory",
       .env = {"VELLAMORINTH_LOG=@/c"},
       .finding = "warning: the log @/c cannot be written (it is a directory): the runs log "
                  "nothing"},
      {.name = "VELLAMORINTH_LOG in a missing directory",
       .env = {"VELLAMORINTH_LOG=@/logs/vellamorinth.log"},
       .finding = "warning: the log @/logs/vellamorinth.log cannot be written (its directory "
                  "@/logs does not exist): the runs log nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b(c.total_calls);  // each row on a board of its own
    c.make(b.board);
    auto placed = [&](std::string text) {  // @ for the board's directory
      for (size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, b.board.path());
      return text;
    };
    std::vector<std::string> env;
    for (const std::string& entry : c.env) env.push_back(placed(entry));
    // check first: what it says of the board as the next run finds it.
    PlainRun check = b.Run(VELLA_SYSOP_BINARY, {"check"}, c.user, env, c.full_disk);
    EXPECT_EQ(check.exit_status, c.problems == 0 ? 0 : 1) << check.output << check.errors;
    int found = 0;
    std::istringstream lines(check.output);
    for (std::string line; std::getline(lines, line);) found += line.starts_with("problem: ");
    EXPECT_EQ(found, c.problems) << check.output;
    if (c.finding.empty()) {
      EXPECT_EQ(check.output.find("warning: "), std::string::npos) << check.output;
    } else {
      EXPECT_NE(("\n" + check.output).find("\n" + placed(c.finding)), std::string::npos)
          << check.output;
    }

    PlainRun run = b.Run(VELLA_BINARY, {}, c.user, env, c.full_disk);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output.find(kUnexpected) != std::string::npos, c.reported) << run.output;
    std::vector<std::string> logged;
    for (const std::string& line : c.logged) logged.push_back(placed(line));
    EXPECT_EQ(b.LogEvents(), logged);
    if (!c.full_disk && std::filesystem::is_regular_file(b.board / RecordPath("work"))) {
      EXPECT_EQ(b.Count(), c.total_calls + (c.counts ? 1 : 0));
    }
    // Nothing is made through a link that leads nowhere.
    if (std::filesystem::exists(b.board / "work/mnt-shared")) {
      EXPECT_TRUE(std::filesystem::is_empty(b.board / "work/mnt-shared"));
    }
  }
}

}  // namespace
}  // namespace vella::testing
