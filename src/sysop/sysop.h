// vellamorinth-sysop: the sysop's own tool beside the counted runs. See the
// record's settings, check them, preview the winning screen, change one
// setting, without ever disturbing a run on another line.
#ifndef VELLA_SYSOP_SYSOP_H_
#define VELLA_SYSOP_SYSOP_H_

#include <span>
#include <string>
#include <string_view>

namespace vella::sysop {

// The whole program: `arguments` after its name. Writes to standard output
// and standard error; returns 0 when all is well, 1 when something is
// wrong, 2 for a usage error, 128 and the signal's number when a signal
// ended it (PendingTermination, which the caller re-raises).
int RunSysop(std::span<const std::string> arguments, std::string_view version);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_SYSOP_H_
