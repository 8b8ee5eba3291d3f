// A started program against real signals.
#include "host/process.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>

#include "host/failure.h"
#include "host/signals.h"
#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::TempDir;

// Ctrl+C or Ctrl+\ on the terminal reaches the whole foreground group: the
// program started and this run. It is the program's business alone: the
// run neither ends nor takes it for a termination, and afterwards records
// the signal again.
TEST(ProcessTest, TheTerminalsSignalsWhileAProgramRunsAreItsAlone) {
  InstallSignalHandlers();
  TempDir dir;
  for (int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    dir.Write("program",
              "#!/bin/sh\n"
              "ulimit -c 0\n"
              "kill -" +
                  std::to_string(signal) +
                  " $PPID $$\n"
                  "sleep 5\n");
    chmod((dir / "program").c_str(), 0755);
    std::string path = dir / "program";
    std::optional<ProcessEnd> end = StartAndWait(path, {path});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->signal, signal);
    EXPECT_EQ(PendingTermination(), 0);
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
    EXPECT_NE(now.sa_handler, SIG_DFL);
  }
  ResetSignalDispositions();
}

// With SIGCHLD ignored the system reaps the program itself and waitpid
// answers ECHILD: how it ended is unknown, which is no success.
TEST(ProcessTest, AnEndThatCannotBeLearnedIsAFailureNotAnExitOfZero) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &before);
  try {
    StartAndWait("/bin/sh", {"/bin/sh", "-c", "exit 0"});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.error(), ECHILD);
    EXPECT_STREQ(failure.what(), "cannot wait for /bin/sh: No child processes");
  }
  sigaction(SIGCHLD, &before, nullptr);
  ResetSignalDispositions();
}

// What the kernel would refuse, told before the lucky call tries: a script
// whose interpreter is missing, a file with the run bit in no format the
// kernel starts. What it does start is no problem.
TEST(ProcessTest, StartProblemTellsWhatTheSystemCannotStart) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string contents;  // of an executable file; empty: the path below as it is
    std::string path;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"a program", "", "/bin/true", std::nullopt},
      {"a shell script", "#!/bin/sh\nexit 0\n", "", std::nullopt},
      {"a script with blanks and an argument", "#!  /bin/sh -e\n", "", std::nullopt},
      {"a script of a script", "#!" + (dir / "script-of-sh").string() + "\n", "", std::nullopt},
      {"missing", "", (dir / "nothing").string(), "it does not exist"},
      {"a directory", "", dir.path(), "it is a directory"},
      {"a missing interpreter", "#!/nonexistent/sh\n", "",
       "its interpreter /nonexistent/sh cannot be started: it does not exist"},
      {"an interpreter that is no program", "#!" + (dir / "text").string() + "\n", "",
       "its interpreter " + (dir / "text").string() +
           " cannot be started: it is neither a program nor a script with a #! line: the "
           "system cannot start it"},
      {"no interpreter named", "#!\n", "", "its #! line names no interpreter"},
      {"text with the run bit", "del %1\r\n", "",
       "it is neither a program nor a script with a #! line: the system cannot start it"},
      {"an empty file with the run bit", "\n", "",
       "it is neither a program nor a script with a #! line: the system cannot start it"},
  };
  dir.Write("script-of-sh", "#!/bin/sh\n");
  dir.Write("text", "echo\n");
  chmod((dir / "script-of-sh").c_str(), 0755);
  chmod((dir / "text").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    if (path.empty()) {
      path = dir / "program";
      dir.Write("program", c.contents);
      chmod(path.c_str(), 0755);
    }
    EXPECT_EQ(StartProblem(path), c.problem);
    // What it says is what starting it finds.
    if (!c.problem) {
      std::optional<ProcessEnd> end = StartAndWait(path, {path});
      ASSERT_TRUE(end.has_value()) << std::strerror(errno);
    } else if (c.path.empty()) {
      EXPECT_FALSE(StartAndWait(path, {path}).has_value());
    }
  }
}

}  // namespace
}  // namespace vella::host
