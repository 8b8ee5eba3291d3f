// One run of the program from its start to its end: the setup test, the
// counted call and the decision on it, and the error report over all of it.
#ifndef VELLA_APP_MAIN_FLOW_H_
#define VELLA_APP_MAIN_FLOW_H_

#include <span>
#include <string>
#include <string_view>

#include "host/board_settings.h"
#include "host/failure.h"
#include "host/terminal.h"

namespace vella {

// The command line's text rebuilt from the program's arguments (joined by
// single blanks), leading blanks skipped, cut at CR or NUL, a to z upper-cased.
std::string CommandWord(std::span<const std::string_view> arguments);
// "SETUP", "/SETUP" or "-SETUP", exactly.
bool IsSetupWord(std::string_view command_word);

// Shows the report for a failure of the given kind.
void ErrorReport(FailureKind kind);

// The whole run on `terminal` with the board's `settings`; always returns
// the exit status 0.
int RunProgram(host::Terminal& terminal, std::span<const std::string_view> arguments,
               const host::BoardSettings& settings);

}  // namespace vella

#endif  // VELLA_APP_MAIN_FLOW_H_
