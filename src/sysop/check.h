// What `check` says of a board: what the next counted run, the writing run
// and the removing run will need, one finding a line.
#ifndef VELLA_SYSOP_CHECK_H_
#define VELLA_SYSOP_CHECK_H_

#include <string>
#include <vector>

#include "host/board_settings.h"
#include "sysop/finding.h"

namespace vella::sysop {

// What the next counted run, the writing run and the removing run need,
// tried with the runs' own functions where it can be tried without changing
// anything, and each finding made wherever the others cannot be: a record
// that cannot be read is one problem, and the board's settings are still
// checked.
std::vector<Finding> CheckBoard(const host::BoardSettings& board);
// One line each, "level: what; advice".
std::string FindingsText(const std::vector<Finding>& findings, bool colour);
// A JSON list of {"level", "what", "advice"} objects.
std::string FindingsJson(const std::vector<Finding>& findings);

// What the checks go through, in their order, as the help says it.
std::string CheckedInWords();

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_CHECK_H_
