#include "console/command.h"

#include <errno.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "console/output.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "host/process.h"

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

std::string HowItEnded(const std::string& path, host::ProcessEnd end) {
  if (end.signal != 0) return path + " was ended by signal " + std::to_string(end.signal);
  return path + " exited with status " + std::to_string(end.exit_status);
}

std::string RunInterpreter(const std::string& interpreter, std::string_view command_line) {
  // An argument ends at its first NUL: such a line cannot be handed over whole.
  if (command_line.find('\0') != std::string_view::npos) Fail("a command line holds a NUL byte");
  std::string path = host::HostPath(interpreter);

  Console& console = CurrentConsole();
  std::optional<host::ProcessEnd> status;
  int error = 0;
  console.HandOver([&] {
    status = host::StartAndWait(path, {path, "/C", std::string(command_line)});
    if (!status) error = errno;
  });
  if (status) console.ForeignOutput();
  if (!status) FailAt("cannot start the command interpreter", path, error);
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
  if (command_line.size() > kLongestCommandLine)
    Fail("command line longer than " + std::to_string(kLongestCommandLine) + " characters");
  if (std::optional<std::string> interpreter = InterpreterName()) {
    return RunInterpreter(*interpreter, command_line);
  }
  return RunBuiltIn(command_line);
}

}  // namespace vella
