// How the writing run puts the winning screen in place on real display
// directories: another user's directory and file, a sticky directory, a
// read-only file, the owner and mode kept, a hard link, a killed writer's
// temporary file, and the order of the file operations that makes the
// replacement survive a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"

namespace vella::testing {
namespace {

constexpr const char* kScreen = TestBoard::kScreen;
constexpr uid_t kOtherUser = 1234;  // owns the display directory
constexpr uid_t kNobody = 65534;    // runs the program

class DisplayFileWriteTest : public ::testing::Test {
 protected:
  DisplayFileWriteTest() {
    std::filesystem::permissions(board.path(), std::filesystem::perms::all);
    std::filesystem::permissions(board / "work", std::filesystem::perms::all);
    std::filesystem::permissions(board / "bbs", std::filesystem::perms::all);
  }

  void WriteRecord() {
    board.WriteRecord(98);
    chmod(board.RecordFile().c_str(), 0666);
  }

  // The writing call, under umask 022, as `user` (0: root), through `tracer`.
  PlainRun Write(uid_t user, std::vector<std::string> tracer = {}) {
    WriteRecord();
    PlainRunOptions options = board.Plain("x");
    options.env = board.Env({}, /*log=*/false);
    RunAsUser(options, user, VELLA_BINARY, tracer);
    return RunWithoutTerminal(options);
  }

  static struct stat Status(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  TestBoard board;
};

TEST_F(DisplayFileWriteTest, ThePermissionsOfTheDirectoryAndTheFileDecide) {
  const std::string old_screen = "the old hello screen\r\n";
  struct Case {
    const char* name;
    uid_t user;
    mode_t directory_mode;
    std::optional<mode_t> file_mode;  // none: no file yet
    bool written;
    bool same_file;  // rewritten in place, not replaced
  };
  const Case cases[] = {
      {"a writable file in a directory this user cannot write", kNobody, 0755, 0666, true, true},
      {"a writable file in another user's sticky directory", kNobody, 01777, 0666, true, true},
      {"a read-only file in a writable directory", kNobody, 0777, 0444, false, false},
      {"no file in a directory this user cannot write", kNobody, 0755, std::nullopt, false, false},
      {"root replacing another user's file", 0, 0755, 0664, true, false},
      {"root replacing a file with odd bits", 0, 0755, 0604, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(board / "bbs/disp");
    board.MakeDirectory("bbs/disp");
    const std::filesystem::path screen = board / kScreen;
    if (c.file_mode) {
      board.Write(kScreen, old_screen);
      ASSERT_EQ(chown(screen.c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(chmod(screen.c_str(), *c.file_mode), 0);
    }
    ASSERT_EQ(chown((board / "bbs/disp").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod((board / "bbs/disp").c_str(), c.directory_mode), 0);
    ino_t inode = c.file_mode ? Status(screen).st_ino : 0;

    PlainRun run = Write(c.user);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.output.find("Unexpected") == std::string::npos, c.written) << run.output;
    EXPECT_EQ(board.Names(), (std::vector<std::string>{"bbs", "work"}));
    if (c.written) {
      EXPECT_EQ(board.Read(kScreen).size(), 1719u);
      struct stat st = Status(screen);
      EXPECT_EQ(st.st_uid, kOtherUser);
      EXPECT_EQ(st.st_gid, kOtherUser);
      EXPECT_EQ(st.st_mode & 07777, *c.file_mode);
      EXPECT_EQ(st.st_ino == inode, c.same_file);
    } else if (c.file_mode) {
      EXPECT_EQ(board.Read(kScreen), old_screen);
    } else {
      EXPECT_FALSE(board.Exists(kScreen));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board / "bbs/disp"), {}),
              c.file_mode ? 1 : 0);  // no temporary file left
  }
}

// A new file gets the mode the umask allows; a file with another link is
// rewritten where both names see it.
TEST_F(DisplayFileWriteTest, ANewFileFollowsTheUmaskAndAHardLinkSeesTheNewScreen) {
  ASSERT_EQ(Write(0).exit_status, 0);
  EXPECT_EQ(Status(board / kScreen).st_mode & 07777, 0644u);
  board.Write(kScreen, "old");
  ASSERT_EQ(link((board / kScreen).c_str(), (board / "bbs/disp/NODE2.BBS").c_str()), 0);
  ASSERT_EQ(Write(0).exit_status, 0);
  EXPECT_EQ(board.Read(kScreen).size(), 1719u);
  EXPECT_EQ(board.Read("bbs/disp/NODE2.BBS"), board.Read(kScreen));
}

// The temporary file is made new (O_EXCL, never a planted file or link),
// put on disk before the rename, and the directory after it; a killed
// writer's temporary file is named by check and removed by the next writer.
TEST_F(DisplayFileWriteTest, TheTemporaryFileIsNewAndOnDiskBeforeTheRename) {
  board.Write("victim", "keep");
  const std::string stray = "bbs/disp/.HELLO1.BBS.7.0.tmp";
  ASSERT_EQ(link((board / "victim").c_str(), (board / stray).c_str()), 0);
  WriteRecord();
  PlainRun check = RunWithoutTerminal({.args = {"check"},
                                       .cwd = board / "work",
                                       .env = {"VELLAMORINTH_DRIVE_C=" + board.path()},
                                       .program = VELLA_SYSOP_BINARY,
                                       .clean_env = true});
  EXPECT_NE(check.output.find("warning: a killed writing run left its temporary file " +
                              (board / stray).string()),
            std::string::npos)
      << check.output;

  const std::string trace = (board / "trace").string();
  PlainRun run = Write(0, {"strace", "-f", "-o", trace, "-e",
                           "trace=openat,fsync,rename,renameat,renameat2,unlink,unlinkat"});
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(board.Read(kScreen).size(), 1719u);
  EXPECT_EQ(board.Read("victim"), "keep");
  EXPECT_FALSE(board.Exists(stray));

  // The calls on the temporary file's descriptor and the directory's, in order.
  const std::regex create(
      R"re(openat\((\d+), "(\.HELLO1\.BBS\.\d+\.\d+\.tmp)", O_WRONLY\|O_CREAT\|O_EXCL\|O_NOFOLLOW\|O_CLOEXEC, 0666\) = (\d+))re");
  std::vector<std::string> lines;
  {
    std::string text = board.Read("trace");
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(text.substr(start, end - start));
  }
  std::string directory, temporary, file;  // descriptors, and the name
  std::vector<std::string> steps;
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_search(line, match, create)) {
      directory = match[1], temporary = match[2], file = match[3];
      steps.push_back("create");
    } else if (file.empty()) {
      continue;
    } else if (line.find("fsync(" + file + ")") != std::string::npos) {
      steps.push_back("fsync");
    } else if (line.find("rename") != std::string::npos &&
               line.find("\"" + temporary + "\"") != std::string::npos &&
               line.find("\"HELLO1.BBS\"") != std::string::npos) {
      steps.push_back("rename");
    } else if (line.find("openat(" + directory + ", \".\", ") != std::string::npos) {
      std::smatch opened;
      if (std::regex_search(line, opened, std::regex(R"(= (\d+)$)"))) file = opened[1];
      steps.push_back("open the directory");
    }
  }
  // The second fsync is the directory's.
  EXPECT_EQ(steps,
            (std::vector<std::string>{"create", "fsync", "rename", "open the directory", "fsync"}))
      << board.Read("trace");
}

}  // namespace
}  // namespace vella::testing
