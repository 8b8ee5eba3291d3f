// The command interpreter's one job: running a command line and waiting.
#ifndef VELLA_CONSOLE_COMMAND_H_
#define VELLA_CONSOLE_COMMAND_H_

#include <optional>
#include <string>
#include <string_view>

namespace vella {

// DOS's limit for a command line.
inline constexpr size_t kLongestCommandLine = 124;

// Runs `command_line` (at most kLongestCommandLine characters) and returns when it has
// finished. With a "COMSPEC=" entry in the environment, the program it names
// (a DOS name, mapped like every other) is started directly with the two
// arguments "/C" and the line, on the same terminal, and waited for. Without
// one, the program's own interpreter carries out "del NAME" for exactly the
// one file NAME, never expanding a wildcard, and shows its messages on the
// console. No shell is involved either way. The line ends at a NUL byte, as
// the interpreter reads it. Returns what the interpreter said: the built-in
// one's message (empty when it had none to give) with the cause of a failed
// deletion, or how COMSPEC's program ended.
std::string RunCommand(std::string_view command_line);

// The DOS name of the interpreter RunCommand starts: the first environment
// entry that begins exactly with "COMSPEC=", as DOS reads it. None without.
std::optional<std::string> InterpreterName();

}  // namespace vella

#endif  // VELLA_CONSOLE_COMMAND_H_
