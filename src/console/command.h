// The command interpreter's one job: running a command line and waiting.
#ifndef VELLA_CONSOLE_COMMAND_H_
#define VELLA_CONSOLE_COMMAND_H_

#include <string_view>

namespace vella {

// Runs `command_line` (at most 124 characters) through the interpreter and
// returns when it has finished. No shell is involved.
void RunCommand(std::string_view command_line);

}  // namespace vella

#endif  // VELLA_CONSOLE_COMMAND_H_
