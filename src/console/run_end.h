// The normal end of a run, reached from wherever the run stands: the caller's
// break at the keyboard, the setup menu's last key, the winning screen once
// written.
#ifndef VELLA_CONSOLE_RUN_END_H_
#define VELLA_CONSOLE_RUN_END_H_

#include "host/unwind.h"

namespace vella {

struct RunEnd : Unwind {};

[[noreturn]] inline void EndRun() { throw RunEnd{}; }

}  // namespace vella

#endif  // VELLA_CONSOLE_RUN_END_H_
