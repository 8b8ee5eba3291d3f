#include "console/command.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/output.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "host/place.h"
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

std::string Because(std::string_view cause) { return " (" + std::string(cause) + ")"; }

// Deletes exactly the one regular file `name` names, inside its drive: no
// wildcard is expanded, and a link, a FIFO, a device or a directory stays
// where it is, as does anything a link leads to. The caller sees what DOS
// would say; the cause is for the log.
std::string Delete(std::string_view name) {
  if (!host::DriveIsMapped(name)) {
    return Say("Invalid drive specification");
  }
  switch (host::RemoveRegularFile(host::HostPlace(name))) {
    case host::Removal::kRemoved:
      return "";
    case host::Removal::kMissing:
      return Say("File not found");
    case host::Removal::kNotRegular:
      return Say("Access denied") + Because("not a regular file");
    case host::Removal::kRefused:
      break;
  }
  std::string cause = std::strerror(errno);
  return Say("Access denied") + Because(cause);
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
  // The interpreter reads a line up to its first NUL, as C strings end.
  command_line = command_line.substr(0, command_line.find('\0'));
  if (std::optional<std::string> interpreter = InterpreterName()) {
    return RunInterpreter(*interpreter, command_line);
  }
  return RunBuiltIn(command_line);
}

}  // namespace vella
