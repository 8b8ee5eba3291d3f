#include "host/event_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/board.h"
#include "host/file.h"
#include "text/escape.h"

namespace vella::host {

std::string LocalTimeStamp(time_t when) {
  tm local{};
  char text[40];
  if (localtime_r(&when, &local) == nullptr ||
      strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) {
    return "0000-00-00T00:00:00";
  }
  std::string stamp = text;
  if (stamp.size() > 2 && (stamp[stamp.size() - 5] == '+' || stamp[stamp.size() - 5] == '-')) {
    stamp.insert(stamp.end() - 2, ':');
  }
  return stamp;
}

std::string EventLine(std::string_view event, time_t when, pid_t pid) {
  std::string line = LocalTimeStamp(when);
  line.append(" vellamorinth[").append(std::to_string(pid)).append("]: ");
  for (char c : event) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      AppendHexEscape(line, byte);
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

void LogEvent(std::string_view event) {
  const std::string& name = Board().log;
  if (name.empty()) return;
  // Only a regular file, opened without waiting: a FIFO can neither hold the
  // run up in open() nor block the write or end the run with SIGPIPE.
  OpenOutcome outcome;
  File log = TryOpenRegularFile(name, O_WRONLY | O_APPEND | O_CREAT, 0666, outcome);
  if (outcome != OpenOutcome::kOpened) return;
  std::string line = EventLine(event, time(nullptr), getpid());
  // One write is one line that no other writer splits; a short or failed
  // write is not tried again, since a second write could land between
  // another run's lines.
  [[maybe_unused]] ssize_t written = write(log.fd(), line.data(), line.size());
}

std::optional<std::string> LogProblem(const std::string& name) {
  struct stat status {};
  if (stat(name.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return "it is a directory";
    if (!S_ISREG(status.st_mode)) return "it is not a regular file";
    // Opened as the run opens it; nothing is written.
    File log(open(name.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!log.is_open()) return std::string(std::strerror(errno));
    return std::nullopt;
  }
  if (errno != ENOENT && errno != ENOTDIR) return std::string(std::strerror(errno));
  // The run makes it in its directory.
  size_t slash = name.rfind('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : name.substr(0, slash);
  if (stat(directory.c_str(), &status) != 0)
    return "its directory " + directory +
           (errno == ENOENT ? " does not exist" : ": " + std::string(std::strerror(errno)));
  if (!S_ISDIR(status.st_mode)) return "its directory " + directory + " is not a directory";
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "it cannot be made in " + directory + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace vella::host
