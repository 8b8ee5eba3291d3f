#include "console/command.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "console/output.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "host/signals.h"

extern char** environ;

namespace vella {

std::optional<std::string> InterpreterName() {
  constexpr std::string_view kComspec = "COMSPEC=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with(kComspec)) return std::string(text.substr(kComspec.size()));
  }
  return std::nullopt;
}

namespace {

constexpr size_t kLongestCommandLine = 124;

// While the interpreter runs, a Ctrl+C on the terminal is its business, not a
// reason for this program to die (as with system()).
class TerminalSignalsIgnored {
 public:
  TerminalSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_interrupt_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~TerminalSignalsIgnored() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  TerminalSignalsIgnored(const TerminalSignalsIgnored&) = delete;
  TerminalSignalsIgnored& operator=(const TerminalSignalsIgnored&) = delete;

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

// Starts `path` with "/C" and the line and waits for it; its wait status,
// none when the program cannot be started.
std::optional<int> StartAndWait(std::string path, std::string line) {
  std::string switch_c = "/C";
  char* argv[] = {path.data(), switch_c.data(), line.data(), nullptr};

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return std::nullopt;
  // Looked at before SIGINT and SIGQUIT are ignored here below.
  sigset_t defaults;
  sigemptyset(&defaults);
  host::AddSignalsToDefault(defaults);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &unblocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  TerminalSignalsIgnored ignored;
  pid_t child = 0;
  int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return std::nullopt;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string HowItEnded(const std::string& path, int status) {
  if (WIFSIGNALED(status)) return path + " was ended by signal " + std::to_string(WTERMSIG(status));
  return path + " exited with status " + std::to_string(WEXITSTATUS(status));
}

std::string RunInterpreter(const std::string& interpreter, std::string_view command_line) {
  // An argument ends at its first NUL: such a line cannot be handed over whole.
  if (command_line.find('\0') != std::string_view::npos) Fail("a command line holds a NUL byte");
  std::string path = host::HostPath(interpreter);

  Console& console = CurrentConsole();
  host::Terminal& terminal = console.terminal;
  console.Flush();
  bool was_raw = terminal.InRawMode();
  terminal.RestoreMode();
  std::optional<int> status = StartAndWait(path, std::string(command_line));
  if (status) console.ForeignOutput();
  if (was_raw) terminal.EnterRawMode();
  if (!status) Fail("cannot start the command interpreter " + path);
  return HowItEnded(path, *status);
}

// The interpreter's messages, where DOS's own would stand: at the cursor.
std::string Say(std::string_view message) {
  WriteText(message, kLineEnd);
  return std::string(message);
}

// Deletes exactly the file `name` names: no wildcard is expanded, a link
// itself goes (never what it points to), and a directory is never removed
// (unlink refuses one).
std::string Delete(std::string_view name) {
  if (!host::DriveIsMapped(name)) {
    return Say("Invalid drive specification");
  }
  std::string path = host::HostPath(name);
  if (unlink(path.c_str()) == 0) return "";
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Say("File not found");
    default:
      return Say("Access denied");
  }
}

// Stands in for \COMMAND.COM: the one command this program gives it.
std::string RunBuiltIn(std::string_view command_line) {
  constexpr std::string_view kDel = "del ";
  if (command_line.size() > kDel.size() &&
      host::EqualsIgnoringCase(command_line.substr(0, kDel.size()), kDel)) {
    return Delete(command_line.substr(kDel.size()));
  }
  return Say("Bad command or file name");
}

}  // namespace

std::string RunCommand(std::string_view command_line) {
  if (command_line.size() > kLongestCommandLine) Fail("command line longer than 124 characters");
  if (std::optional<std::string> interpreter = InterpreterName()) {
    return RunInterpreter(*interpreter, command_line);
  }
  return RunBuiltIn(command_line);
}

}  // namespace vella
