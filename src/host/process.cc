#include "host/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/failure.h"
#include "host/file.h"
#include "host/signals.h"

extern char** environ;

namespace vella::host {
namespace {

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

}  // namespace

std::optional<ProcessEnd> StartAndWait(const std::string& path,
                                       std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The wait is a long one: signals are recorded, not held, meanwhile.
  InstallSignalHandlers();
  posix_spawnattr_t attributes;
  if (int error = posix_spawnattr_init(&attributes); error != 0) {
    errno = error;
    return std::nullopt;
  }
  // Looked at before SIGINT and SIGQUIT are ignored here below.
  sigset_t defaults;
  sigemptyset(&defaults);
  AddSignalsToDefault(defaults);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &unblocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  TerminalSignalsIgnored ignored;
  pid_t child = 0;
  int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // Without its status (SIGCHLD ignored: the system reaped it) nothing
    // says the program did its work.
    if (errno != EINTR) FailAt("cannot wait for", path, errno);
  }
  if (WIFSIGNALED(status)) return ProcessEnd{.signal = WTERMSIG(status)};
  return ProcessEnd{.exit_status = WEXITSTATUS(status)};
}

namespace {

// The kernel reads this much of a program to tell its format, and follows a
// script's interpreter this many times.
constexpr size_t kFormatBytes = 256;
constexpr int kInterpreterDepth = 4;

std::optional<std::string> StartProblem(const std::string& path, int depth) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    return errno == ENOENT ? "it does not exist" : std::string(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return "it is a directory";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (access(path.c_str(), X_OK) != 0) return "it is not executable";
  // Its format, as the kernel tells it: a file that cannot be read here may
  // still be started, and is taken for one.
  File file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.is_open()) return std::nullopt;
  char start[kFormatBytes];
  ssize_t length = pread(file.fd(), start, sizeof start, 0);
  if (length < 0) return std::nullopt;
  std::string_view head(start, static_cast<size_t>(length));
  if (head.starts_with("\x7f"
                       "ELF"))
    return std::nullopt;
  if (!head.starts_with("#!"))
    return "it is neither a program nor a script with a #! line: the system cannot start it";
  std::string_view line = head.substr(2, head.find('\n') - 2);
  size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "its #! line names no interpreter";
  line.remove_prefix(begin);
  std::string interpreter(line.substr(0, line.find_first_of(" \t\r")));
  if (depth == kInterpreterDepth)
    return "its interpreters are scripts more than " + std::to_string(kInterpreterDepth) + " deep";
  if (std::optional<std::string> problem = StartProblem(interpreter, depth + 1))
    return "its interpreter " + interpreter + " cannot be started: " + *problem;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> StartProblem(const std::string& path) { return StartProblem(path, 0); }

std::optional<std::string> FindProgram(const std::string& name, const char* search_path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  std::string_view directories = search_path != nullptr ? search_path : "/usr/bin:/bin";
  for (size_t start = 0; start <= directories.size();) {
    size_t end = std::min(directories.find(':', start), directories.size());
    std::string directory(directories.substr(start, end - start));
    std::string path = (directory.empty() ? "." : directory) + "/" + name;
    if (!StartProblem(path)) return path;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace vella::host
