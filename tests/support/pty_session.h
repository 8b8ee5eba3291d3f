// The real program on a real pseudo-terminal, its output read by a real
// terminal emulator: what a caller's screen shows, cell by cell.
#ifndef VELLA_TESTS_SUPPORT_PTY_SESSION_H_
#define VELLA_TESTS_SUPPORT_PTY_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_oracle.h"

namespace vella::testing {

using namespace std::chrono_literals;

// How long a test waits for what the program must show. Far beyond what a
// run needs, so that a loaded machine (sanitizers, parallel tests, two cores)
// does not fail a test that would pass; a real fault still fails it, later.
inline constexpr std::chrono::milliseconds kPatience = 20s;

struct SessionOptions {
  std::vector<std::string> args{};  // after the program's name
  std::string cwd{};                // empty: the test's own
  std::vector<std::string> env{};   // NAME=value, added to (or replacing) the environment
  int rows = 25;
  int columns = 80;
  std::string term = "xterm";
  std::string program{};   // empty: the program under test
  bool clean_env = false;  // start from an empty environment (PATH kept)
  // Started as a job of a shell with job control: a session leader that
  // stands for the shell puts the program in a process group of its own in
  // the foreground, so that it can be stopped, and relays its exit status.
  // That shell ignores a hangup and passes none on.
  bool job_control = false;
};

class PtySession {
 public:
  using CellInfo = testing::CellInfo;

  explicit PtySession(SessionOptions options);
  // Kills the child if it still runs and reaps it.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types `bytes` on the terminal's keyboard.
  void Send(std::string_view bytes);
  // Reads output until `utf8` shows at row/column (from 1) or the time is up.
  bool WaitForText(int row, int column, std::string_view utf8,
                   std::chrono::milliseconds timeout = kPatience);
  // Reads output until the child has ended and all it wrote has been read.
  bool WaitForExit(std::chrono::milliseconds timeout = 2 * kPatience);
  // The exit status; 128 + the signal when a signal ended it, -1 while it runs.
  int ExitStatus() const { return exit_status_; }

  std::string RowText(int row) const { return oracle_.RowText(row); }
  CellInfo Cell(int row, int column) const { return oracle_.Cell(row, column); }
  int CursorRow() const { return oracle_.CursorRow(); }
  int CursorColumn() const { return oracle_.CursorColumn(); }
  bool CursorVisible() const { return oracle_.CursorVisible(); }
  const TerminalOracle& oracle() const { return oracle_; }

  // The terminal's modes now, and as they were before the child started.
  termios Mode() const;
  const termios& InitialMode() const { return initial_mode_; }

  // Reads output for `duration`.
  void Pump(std::chrono::milliseconds duration);
  const std::string& RawOutput() const { return raw_; }
  // Hangs up the terminal, as a dropped line does.
  void CloseMaster();
  // The program's own process (under job control, not the shell's).
  pid_t pid() const { return program_; }
  void Signal(int sig);
  // True while the program is stopped (state T in /proc).
  bool Stopped() const;
  // Reads output until the program has stopped or the time is up.
  bool WaitUntilStopped(std::chrono::milliseconds timeout = kPatience);
  // Writes to the terminal as another program there would (a shell while the
  // program is stopped): the screen changes behind the program's back.
  void WriteAsAnotherProgram(std::string_view bytes);
  // Changes the terminal's window size; the system tells the foreground job.
  void Resize(int rows, int columns);

 private:
  // Reads what is there, waiting at most `wait`; false once nothing more can come.
  bool ReadSome(std::chrono::milliseconds wait);
  void Reap(bool block);

  TerminalOracle oracle_;
  int master_ = -1;
  pid_t pid_ = -1;      // the child that is reaped
  pid_t program_ = -1;  // the program itself
  int exit_status_ = -1;
  bool output_ended_ = false;
  termios initial_mode_{};
  std::string slave_name_;
  std::string raw_;
};

// Reads the session's output until `condition` holds or the time is up;
// whether it holds.
template <typename Condition>
bool PumpUntil(PtySession& session, Condition condition,
               std::chrono::milliseconds timeout = kPatience) {
  for (auto deadline = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < deadline;) {
    if (condition()) return true;
    session.Pump(std::chrono::milliseconds(5));
  }
  return condition();
}

// The same program with standard input and output that are no terminal.
struct PlainRunOptions {
  std::vector<std::string> args{};
  std::string cwd{};
  std::vector<std::string> env{};
  std::string program{};
  bool clean_env = false;      // start from an empty environment (PATH kept)
  std::string input{};         // what standard input holds; then end of file
  bool use_files = false;      // regular files instead of pipes
  bool output_closed = false;  // standard output a pipe nobody reads any more
};

struct PlainRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  int exit_status = -1;
};

// Runs to the end (killed after `timeout`) and returns what it wrote.
PlainRun RunWithoutTerminal(const PlainRunOptions& options,
                            std::chrono::milliseconds timeout = 10s);

// Makes `options` run `program` under umask 022 as `user` (0: as the test
// runs), through `tracer` (strace and its options) when given: for what a
// run may do in a directory or to a file that is not its own.
void RunAsUser(PlainRunOptions& options, uid_t user, const std::string& program,
               const std::vector<std::string>& tracer = {});

// Starts the program without a terminal and without waiting for it, for
// tests that race runs or kill them: standard input a file holding
// `options.input`, standard output the file `output` (created or emptied).
// Only the fields args, cwd, env, program and clean_env count.
pid_t StartWithoutTerminal(const PlainRunOptions& options, const std::string& output = "/dev/null");
// The same for bursts of hundreds of runs at once, each started at a
// fraction of fork's cost in a test under the sanitizers: standard input
// `input` (by default at its end), and only the fields args, cwd, env,
// program and clean_env count.
pid_t SpawnWithoutTerminal(const PlainRunOptions& options, const std::string& output,
                           const std::string& input = "/dev/null");
// Waits for a run that StartWithoutTerminal or SpawnWithoutTerminal started; its exit status, or
// 128
// + the signal that ended it.
int WaitForRun(pid_t pid);

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_PTY_SESSION_H_
