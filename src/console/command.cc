#include "console/command.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/signals.h"

extern char** environ;

namespace vella {
namespace {

constexpr size_t kLongestCommandLine = 124;
constexpr std::string_view kComspec = "COMSPEC=";

// The first entry that begins exactly with "COMSPEC=", as DOS reads it.
std::optional<std::string> InterpreterName() {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with(kComspec)) return std::string(text.substr(kComspec.size()));
  }
  return std::nullopt;
}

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

// Starts `path` with "/C" and the line; the exit status is not read. False
// when the program cannot be started.
bool StartAndWait(std::string path, std::string line) {
  std::string switch_c = "/C";
  char* argv[] = {path.data(), switch_c.data(), line.data(), nullptr};

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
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
  if (error != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void RunInterpreter(const std::string& interpreter, std::string_view command_line) {
  // An argument ends at its first NUL: such a line cannot be handed over whole.
  if (command_line.find('\0') != std::string_view::npos) Fail("a command line holds a NUL byte");
  std::string path = host::HostPath(interpreter);

  Console& console = CurrentConsole();
  host::Terminal& terminal = console.terminal;
  console.Flush();
  bool was_raw = terminal.InRawMode();
  terminal.RestoreMode();
  bool started = StartAndWait(path, std::string(command_line));
  if (started) console.ForeignOutput();
  if (was_raw) terminal.EnterRawMode();
  if (!started) Fail("cannot start the command interpreter " + path);
}

// The interpreter's messages, where DOS's own would stand: at the cursor.
void Say(std::string_view message) { WriteText(message, kLineEnd); }

// Deletes exactly the file `name` names: no wildcard is expanded, a link
// itself goes (never what it points to), and a directory is never removed
// (unlink refuses one).
void Delete(std::string_view name) {
  if (!host::DriveIsMapped(name)) {
    Say("Invalid drive specification");
    return;
  }
  std::string path = host::HostPath(name);
  if (unlink(path.c_str()) == 0) return;
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      Say("File not found");
      break;
    default:
      Say("Access denied");
  }
}

// Stands in for \COMMAND.COM: the one command this program gives it.
void RunBuiltIn(std::string_view command_line) {
  constexpr std::string_view kDel = "del ";
  if (command_line.size() > kDel.size() &&
      host::EqualsIgnoringCase(command_line.substr(0, kDel.size()), kDel)) {
    Delete(command_line.substr(kDel.size()));
    return;
  }
  Say("Bad command or file name");
}

}  // namespace

void RunCommand(std::string_view command_line) {
  if (command_line.size() > kLongestCommandLine) Fail("command line longer than 124 characters");
  if (std::optional<std::string> interpreter = InterpreterName()) {
    RunInterpreter(*interpreter, command_line);
  } else {
    RunBuiltIn(command_line);
  }
}

}  // namespace vella
