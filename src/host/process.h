// Programs started from the run: started directly (no shell), on the same
// terminal, and waited for.
#ifndef VELLA_HOST_PROCESS_H_
#define VELLA_HOST_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

namespace vella::host {

// How a started program ended.
struct ProcessEnd {
  int signal = 0;       // the signal that ended it; 0 when it exited
  int exit_status = 0;  // when it exited
};

// Starts the program at `path` with `arguments` (its argv, the first one
// included) in this run's environment, and waits until it has ended. It
// starts with every signal unblocked and at the disposition this run was
// given (see AddSignalsToDefault: SIGPIPE at its default, though the run
// ignores it). While it runs, a Ctrl+C or Ctrl+\ on the terminal is its
// business, not a reason for this run to end (as with system()). None when
// it cannot be started, errno saying why; a Failure when it started but how
// it ended cannot be learned.
std::optional<ProcessEnd> StartAndWait(const std::string& path, std::vector<std::string> arguments);

// Why StartAndWait could not start `path`, told before trying: it does not
// exist, is a directory, is not executable. None when it can be started.
std::optional<std::string> StartProblem(const std::string& path);

// `name` as the shell finds a program: itself when it holds a "/", otherwise
// the first executable of that name in a directory of `search_path` (PATH's
// value, read at the program's start; null when unset). None without.
std::optional<std::string> FindProgram(const std::string& name, const char* search_path);

}  // namespace vella::host

#endif  // VELLA_HOST_PROCESS_H_
