// A started program against real signals.
#include "host/process.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace vella::host
