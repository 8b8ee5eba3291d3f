// The board's own hello screen under the winning screen's name: kept beside
// the record by the writing run and put back by the lucky call or a later
// one, on real display directories (sticky, unchangeable, another user's
// file, a hard link), through a kill at any step, and against a clean-up
// run held up while the next cycle writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

constexpr char kScreen[] = "bbs/disp/HELLO1.BBS";
constexpr char kKept[] = "work/VELLA-M.kept/HELLO1.BBS";
constexpr char kBoardScreen[] = "@CLS@hello from the board\r\n";
constexpr uid_t kOtherUser = 1234;  // owns the display directory and its file
constexpr uid_t kNobody = 65534;

class KeptScreenTest : public ::testing::Test {
 protected:
  KeptScreenTest() {
    std::filesystem::permissions(board.path(), std::filesystem::perms::all);
    board.MakeDirectory("work");
    board.MakeDirectory("bbs/disp");
    std::filesystem::permissions(board / "work", std::filesystem::perms::all);
    std::filesystem::permissions(board / "bbs", std::filesystem::perms::all);
  }

  static ConfigRecord Record(int32_t total_calls) {
    ConfigRecord record;
    record.DisplayDir = "C:\\BBS\\DISP";
    record.HelloName = "HELLO1";
    record.TotalCalls = total_calls;
    record.LuckyCall = 100;
    return record;
  }
  void WriteRecord(int32_t total_calls) {
    board.Write(RecordPath("work"), RecordFileBytes(Record(total_calls)));
    chmod((board / RecordPath("work")).c_str(), 0666);
  }
  int32_t TotalCalls() const { return RecordInFile(board.Read(RecordPath("work"))).TotalCalls; }
  static std::string Winning() { return WinningScreenBytes(Record(99)); }
  std::string Log() const { return board.Exists("events.log") ? board.Read("events.log") : ""; }

  // A run of `program` as `user` (0: root), under umask 022, through `tracer`.
  PlainRunOptions Options(uid_t user, std::vector<std::string> tracer = {},
                          const std::string& program = VELLA_BINARY) const {
    PlainRunOptions options{.cwd = board / "work",
                            .env = {"VELLAMORINTH_DRIVE_C=" + board.path(),
                                    "VELLAMORINTH_LOG=" + (board / "events.log").string()},
                            .clean_env = true,
                            .input = "x"};
    RunAsUser(options, user, program, tracer);
    return options;
  }
  // The companion as `user`, on this board.
  PlainRun Sysop(uid_t user, const std::vector<std::string>& args) {
    PlainRunOptions options = Options(user, {}, VELLA_SYSOP_BINARY);
    options.args.insert(options.args.end(), args.begin(), args.end());
    return RunWithoutTerminal(options);
  }
  PlainRun Run(uid_t user, std::vector<std::string> tracer = {}) {
    return RunWithoutTerminal(Options(user, std::move(tracer)));
  }

  // The display directory afresh, with the board's screen (or `file`) at
  // the name unless none.
  void MakeDisplayDirectory(uid_t owner, mode_t mode, const std::optional<std::string>& file,
                            mode_t file_mode = 0666) {
    std::filesystem::remove_all(board / "bbs/disp");
    std::filesystem::remove_all(board / "work/VELLA-M.kept");
    std::filesystem::remove(board / "events.log");
    board.MakeDirectory("bbs/disp");
    if (file) {
      board.Write(kScreen, *file);
      ASSERT_EQ(chown((board / kScreen).c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(chmod((board / kScreen).c_str(), file_mode), 0);
    }
    ASSERT_EQ(chown((board / "bbs/disp").c_str(), owner, owner), 0);
    ASSERT_EQ(chmod((board / "bbs/disp").c_str(), mode), 0);
  }

  std::optional<std::string> At(const char* relative) const {
    if (!board.Exists(relative)) return std::nullopt;
    return board.Read(relative);
  }
  // What a file holds, told short: the winning screen is 1,719 bytes.
  static std::string Describe(const std::optional<std::string>& bytes) {
    if (!bytes) return "no file";
    if (*bytes == Winning()) return "the winning screen";
    if (*bytes == kBoardScreen) return "the board's screen";
    if (bytes->empty()) return "an empty file";
    if (Winning().starts_with(*bytes))
      return "the winning screen's first " + std::to_string(bytes->size()) + " bytes";
    return std::to_string(bytes->size()) + " bytes: " + bytes->substr(0, 40);
  }
  std::string What(const char* relative) const { return Describe(At(relative)); }
  static struct stat Status(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  TempDir board;
};

// What each run leaves at the name, in the kept place and in the log, for
// each kind of display directory and file. The clean-up call is the one
// after a lucky call that never ran.
TEST_F(KeptScreenTest, TheWriterKeepsTheBoardsScreenAndTheLuckyCallOrACleanUpPutsItBack) {
  enum Content { kNone, kBoard, kWinning, kEdited, kEmpty };
  struct Case {
    const char* name;
    uid_t user;
    uid_t directory_owner;
    mode_t directory_mode;
    Content file;  // before the writer: kNone, kBoard or kWinning (one left up)
    mode_t file_mode;
    bool hard_link = false;  // a second name for the file, NODE2.BBS
    bool edited = false;     // the sysop changes the screen while it is up
    Content written;
    bool kept;
    const char* writer_log;
    Content after;  // the lucky call's and the clean-up's, but for `edited`
    const char* removal_log;
    const char* check_before;  // what check says before the writer
    bool logged_later = true;  // the clean-up call's log too
  };
  const char* cannot_remove = "problem: the lucky call cannot take the winning screen down from";
  const char* keeps = "exists now: the writing run keeps it in VELLA-M.kept";
  const char* creates = "ok: a file can be created in the display directory";
  const Case cases[] = {
      {"own directory, no file", 0, 0, 0755, kNone, 0, false, false, kWinning, false,
       "winning screen written to", kNone, "removed", creates},
      {"own directory, the board's own screen", 0, 0, 0755, kBoard, 0640, false, false, kWinning,
       true, "board's screen ", kBoard, "board's screen put back at", keeps},
      {"sticky directory, another user's file, run as nobody", kNobody, kOtherUser, 01777, kBoard,
       0666, false, false, kWinning, true, "(in place:", kBoard,
       "(rewritten in place:", cannot_remove},
      {"a directory nobody may not change", kNobody, kOtherUser, 0755, kBoard, 0666, false, false,
       kWinning, true, "(in place:", kBoard, "(rewritten in place:", cannot_remove},
      {"another user's read-only file, run as nobody", kNobody, kOtherUser, 0777, kBoard, 0644,
       false, false, kBoard, false, "failure: cannot write the display file", kBoard,
       "holds another screen, left as it is",
       "may not be written by this user (Permission denied): the writing run would fail", false},
      {"sticky directory, no file, run as nobody", kNobody, kOtherUser, 01777, kNone, 0, false,
       false, kWinning, false, "winning screen written to", kNone, "removed", creates},
      {"a hard-linked file", 0, 0, 0755, kBoard, 0644, true, false, kWinning, true,
       "(in place:", kBoard, "(rewritten in place:", keeps},
      {"a screen left up, nothing to keep, in a directory nobody may not change", kNobody,
       kOtherUser, 0755, kWinning, 0666, false, false, kWinning, false, "(in place:", kEmpty,
       "emptied it in place, as its directory allows", cannot_remove},
      {"the sysop's edited screen", 0, 0, 0755, kBoard, 0644, false, true, kEdited, true,
       "board's screen ", kBoard, nullptr, keeps},
  };
  auto content = [&](Content c) -> std::optional<std::string> {
    switch (c) {
      case kNone:
        return std::nullopt;
      case kBoard:
        return kBoardScreen;
      case kWinning:
        return Winning();
      case kEdited:
        return "edited by the sysop\r\n";
      case kEmpty:
        return "";
    }
    return std::nullopt;
  };
  for (const Case& c : cases) {
    for (bool lucky : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (lucky ? ", the lucky call" : ", a clean-up call"));
      MakeDisplayDirectory(c.directory_owner, c.directory_mode, content(c.file), c.file_mode);
      if (c.hard_link) {
        ASSERT_EQ(link((board / kScreen).c_str(), (board / "bbs/disp/NODE2.BBS").c_str()), 0);
      }

      WriteRecord(98);
      PlainRun check = Sysop(c.user, {"check"});
      EXPECT_NE(check.output.find(c.check_before), std::string::npos) << check.output;
      PlainRun writer = Run(c.user);
      ASSERT_EQ(writer.exit_status, 0) << writer.errors;
      EXPECT_NE(Log().find(c.writer_log), std::string::npos) << Log();
      if (c.edited) {
        EXPECT_EQ(What(kScreen), Describe(Winning()));
        board.Write(kScreen, *content(kEdited));
      }
      EXPECT_EQ(What(kScreen), Describe(content(c.written)));
      if (c.hard_link) {
        EXPECT_EQ(What("bbs/disp/NODE2.BBS"), Describe(At(kScreen)));
      }
      // While it is up, check never calls a screen that cannot come down ok.
      if (c.written == kWinning) {
        check = Sysop(c.user, {"check"});
        EXPECT_EQ(check.output.find("is up for the lucky caller") == std::string::npos,
                  c.check_before == cannot_remove)
            << check.output;
        if (c.kept) {
          EXPECT_NE(check.output.find("the board's own screen kept in " + (board / kKept).string()),
                    std::string::npos)
              << check.output;
        }
      }
      if (c.kept) {
        EXPECT_EQ(What(kKept), Describe(kBoardScreen));
        struct stat kept = Status(board / kKept);
        EXPECT_EQ(kept.st_mode & 07777, c.file_mode);
        EXPECT_EQ(kept.st_uid, c.user == 0 ? kOtherUser : c.user);  // as this user may give it
      } else {
        EXPECT_FALSE(board.Exists("work/VELLA-M.kept"));
      }

      std::filesystem::remove(board / "events.log");
      if (!lucky) WriteRecord(100);  // the lucky call counted, and was killed before its removal
      PlainRun removal = Run(c.user);
      ASSERT_EQ(removal.exit_status, 0) << removal.errors;
      EXPECT_EQ(TotalCalls(), lucky ? 100 : 101);
      if (c.edited) {
        // Not the winning screen: the sysop's to keep; the kept one waits.
        EXPECT_EQ(What(kScreen), Describe(content(kEdited)));
        EXPECT_EQ(What(kKept), Describe(kBoardScreen));
        EXPECT_EQ(
            Log().find("board's screen left in " + (board / kKept).string()) != std::string::npos,
            lucky)
            << Log();
        continue;
      }
      EXPECT_EQ(What(kScreen), Describe(content(c.after)));
      if (c.hard_link) {
        EXPECT_EQ(What("bbs/disp/NODE2.BBS"), Describe(At(kScreen)));
      }
      if (c.after == kBoard && c.file == kBoard) {
        struct stat screen = Status(board / kScreen);
        EXPECT_EQ(screen.st_mode & 07777, c.file_mode);
        EXPECT_EQ(screen.st_uid, kOtherUser);
      }
      EXPECT_FALSE(board.Exists("work/VELLA-M.kept"));
      if (c.removal_log != nullptr && (lucky || c.logged_later)) {
        EXPECT_NE(Log().find(c.removal_log), std::string::npos) << Log();
      }
      if (c.after == kEmpty) {
        // All the directory allows is done: the next call has nothing to say.
        std::filesystem::remove(board / "events.log");
        EXPECT_EQ(Run(c.user).exit_status, 0);
        EXPECT_EQ(Log(), "");
      }
    }
  }
}

// The system calls that change what is on disk, each a place where a kill
// leaves a state the next run must recognise.
const std::vector<std::string> kChanges = {"mkdir",  "pwrite64", "fsync",     "ftruncate",
                                           "rename", "renameat", "renameat2", "unlinkat",
                                           "rmdir",  "fchmod",   "fchown"};

std::map<std::string, int> CountCalls(const std::string& trace) {
  std::map<std::string, int> counts;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    for (const std::string& name : kChanges) {
      if (line.find(" " + name + "(") != std::string::npos) ++counts[name];
    }
  }
  return counts;
}

// Killed before any one of those calls, the writer or the lucky call leaves
// the board's screen at the name, or the winning screen (whole or begun) with
// the board's screen kept; the calls after it put the board's screen back.
TEST_F(KeptScreenTest, AKillAtAnyStepLosesNoKeptScreen) {
  struct Directory {
    const char* name;
    uid_t user;
    mode_t mode;
  };
  const Directory directories[] = {
      {"replaced by rename", 0, 0755},
      {"rewritten in place", kNobody, 0755},  // nobody may not change the directory
  };
  std::string calls;
  for (const std::string& name : kChanges) calls += (calls.empty() ? "" : ",") + name;
  const std::string trace = (board / "trace").string();
  for (const Directory& d : directories) {
    for (bool writer : {true, false}) {
      auto set_up = [&] {
        MakeDisplayDirectory(kOtherUser, d.mode, kBoardScreen);
        WriteRecord(98);
        if (!writer) {
          ASSERT_EQ(Run(d.user).exit_status, 0);
          ASSERT_EQ(What(kScreen), Describe(Winning()));
        }
      };
      set_up();
      ASSERT_EQ(Run(d.user, {"strace", "-f", "-o", trace, "-e", "trace=" + calls}).exit_status, 0);
      const std::map<std::string, int> counts = CountCalls(trace);
      ASSERT_FALSE(counts.empty());
      for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
          SCOPED_TRACE(std::string(d.name) + (writer ? ", the writer" : ", the lucky call") +
                       " killed at " + call + " " + std::to_string(n));
          set_up();
          if (HasFatalFailure()) return;
          PlainRun killed =
              Run(d.user, {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                           "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
          EXPECT_NE(killed.exit_status, 0);  // the shell tells of the kill
          std::optional<std::string> screen = At(kScreen);
          ASSERT_TRUE(screen.has_value());
          if (*screen != kBoardScreen) {
            EXPECT_TRUE(Winning().starts_with(*screen) ||
                        std::string_view(kBoardScreen).starts_with(*screen))
                << Describe(screen);
            EXPECT_EQ(What(kKept), Describe(kBoardScreen));
          }
          for (int run = 0; run < 3 && TotalCalls() <= 100; ++run) {
            ASSERT_EQ(Run(d.user).exit_status, 0);
          }
          EXPECT_EQ(What(kScreen), Describe(kBoardScreen));
          EXPECT_FALSE(board.Exists("work/VELLA-M.kept")) << Log();
        }
      }
    }
  }
}

std::string ProcField(pid_t pid, const std::string& file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string text;
  std::getline(in, text);
  return text;
}

// The program strace runs, once it is running (strace starts a short-lived
// child of its own first, to try ptrace); -1 when it never comes.
pid_t TraceeOf(pid_t strace) {
  pid_t tracee = -1;
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::istringstream children(
            ProcField(strace, "task/" + std::to_string(strace) + "/children"));
        for (pid_t child = 0; children >> child;) {
          std::error_code error;
          if (std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error) ==
                  VELLA_BINARY &&
              !error)
            tracee = child;
        }
        return tracee > 0;
      },
      "strace to start the program"));
  return tracee;
}

bool Gone(pid_t pid) {
  return ProcField(pid, "stat").empty() || ProcField(pid, "stat").find(") Z") != std::string::npos;
}

// A clean-up call stopped between its look at the screen and its removal
// while the sysop starts the next cycle and its writing call runs: the new
// winning screen stays up, as the removal is decided and done under the
// record's lock.
TEST_F(KeptScreenTest, ACleanUpHeldUpAfterItsDecisionLeavesTheNextCyclesScreen) {
  MakeDisplayDirectory(0, 0755, std::nullopt);
  board.Write(kScreen, Winning());
  WriteRecord(100);  // the lucky call counted, and was killed before its removal
  // The look just before the removal, found by a run that is not stopped.
  const std::string trace = (board / "trace").string();
  ASSERT_EQ(Run(0, {"strace", "-f", "-o", trace, "-e", "trace=newfstatat,unlinkat"}).exit_status,
            0);
  ASSERT_FALSE(board.Exists(kScreen));
  int looks = 0, look_before_removal = 0;
  {
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      if (line.find(" newfstatat(") != std::string::npos) ++looks;
      if (line.find(" unlinkat(") != std::string::npos &&
          line.find("HELLO1.BBS") != std::string::npos)
        look_before_removal = looks;
    }
  }
  ASSERT_GT(look_before_removal, 0);

  board.Write(kScreen, Winning());
  WriteRecord(100);
  const std::string stops = (board / "stops").string();
  PlainRunOptions cleanup =
      Options(0, {"strace", "-f", "-o", stops, "-e", "trace=newfstatat", "-e",
                  "inject=newfstatat:signal=STOP:when=" + std::to_string(look_before_removal)});
  pid_t strace = StartWithoutTerminal(cleanup);
  pid_t run = TraceeOf(strace);
  ASSERT_GT(run, 0);
  // strace tells when it has seen the run stop.
  auto stopped = [&] {
    std::ifstream in(stops);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("--- stopped by SIGSTOP ---") != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil([&] { return stopped() || Gone(run); }, "strace to see the run stop"));
  ASSERT_TRUE(stopped());
  ASSERT_EQ(TotalCalls(), 101);
  ASSERT_TRUE(board.Exists(kScreen));

  // The next cycle: the sysop puts the lucky call at 103, and call 102 writes.
  PlainRunOptions set{.args = {"set", "--force", "lucky-call=103"},
                      .cwd = board / "work",
                      .env = {"VELLAMORINTH_DRIVE_C=" + board.path()},
                      .program = VELLA_SYSOP_BINARY,
                      .clean_env = true};
  pid_t sysop = StartWithoutTerminal(set);
  auto waits_for_lock = [&] {
    std::optional<BlockedCall> call = BlockedIn(sysop);
    return call && WaitingForLock(*call);
  };
  ASSERT_TRUE(WaitUntil([&] { return Gone(sysop) || waits_for_lock(); },
                        "the set to wait for the record, or to end"));
  // Held only as long as the set waits for it; a set that does not wait
  // goes first, and so does the writing call.
  const bool waits = waits_for_lock();
  if (waits) kill(run, SIGCONT);
  EXPECT_EQ(WaitForRun(sysop), 0);
  EXPECT_EQ(RecordInFile(board.Read(RecordPath("work"))).LuckyCall, 103);
  PlainRun next = Run(0);
  ASSERT_EQ(next.exit_status, 0);
  if (!waits) kill(run, SIGCONT);
  EXPECT_EQ(WaitForRun(strace), 0);
  EXPECT_EQ(TotalCalls(), 102);
  ConfigRecord now = Record(102);
  now.LuckyCall = 103;
  EXPECT_EQ(What(kScreen), Describe(WinningScreenBytes(now)));
}

// While the screen is up, a new count or lucky call, a new name or format
// would leave it up for every caller: refused, or with --force the screen
// is taken down (the board's own put back) unless the record still calls
// for it.
TEST_F(KeptScreenTest, MovingTheCycleWhileTheScreenIsUpTakesItDownOnlyWhenForced) {
  enum After { kStaysUp, kTakenDown };
  struct Case {
    std::vector<std::string> args;
    int status;
    After after;
    const char* said;  // on standard output, or for a refusal on standard error
  };
  const Case cases[] = {
      {{"set", "total-calls=0"}, 2, kStaysUp, "is up for the lucky call 100"},
      {{"set", "lucky-call=+100"}, 2, kStaysUp, "give --force, which takes it down"},
      {{"set", "hello-name=HELLO8"}, 2, kStaysUp, "give --force, which takes it down"},
      {{"set", "--force", "lucky-call=+100"}, 0, kTakenDown, "board's screen put back at"},
      {{"set", "--force", "total-calls=0"}, 0, kTakenDown, "board's screen put back at"},
      {{"set", "--force", "hello-name=HELLO8"}, 0, kTakenDown, "board's screen put back at"},
      {{"set", "--force", "display-format=ansi"}, 0, kTakenDown, "board's screen put back at"},
      {{"set", "--force", "bbs-name=Other BBS"}, 0, kStaysUp, "bbs-name:"},
      {{"set", "--force", "--dry-run", "lucky-call=+100"}, 0, kStaysUp, "would be taken down"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& arg : c.args) name += arg + " ";
    SCOPED_TRACE(name);
    MakeDisplayDirectory(0, 0755, kBoardScreen, 0644);
    std::filesystem::remove(board / "work/vellamorinth.conf");
    WriteRecord(98);
    ASSERT_EQ(Run(0).exit_status, 0);
    ASSERT_EQ(What(kScreen), Describe(Winning()));
    const std::string record = board.Read(RecordPath("work"));

    PlainRun set = Sysop(0, c.args);
    EXPECT_EQ(set.exit_status, c.status) << set.errors;
    EXPECT_NE((c.status == 0 ? set.output : set.errors).find(c.said), std::string::npos)
        << set.output << set.errors;
    if (c.status != 0) {
      EXPECT_EQ(board.Read(RecordPath("work")), record);
    }
    EXPECT_FALSE(board.Exists("bbs/disp/HELLO8.BBS"));
    if (c.after == kStaysUp) {
      EXPECT_EQ(What(kScreen), Describe(Winning()));
      EXPECT_EQ(What(kKept), Describe(kBoardScreen));
    } else {
      EXPECT_EQ(What(kScreen), Describe(kBoardScreen));
      EXPECT_FALSE(board.Exists("work/VELLA-M.kept"));
    }
  }
}

}  // namespace
}  // namespace vella::testing
