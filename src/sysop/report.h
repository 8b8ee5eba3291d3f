// What `show` and `check` say about a record: the settings, where the
// display file is on this machine, and what the next runs will need.
#ifndef VELLA_SYSOP_REPORT_H_
#define VELLA_SYSOP_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/board_settings.h"
#include "host/file_system.h"
#include "record/config_record.h"
#include "record/cycle.h"

namespace vella::sysop {

// The state's name in the JSON view.
std::string_view CycleStateName(CycleState state);
// The cycle in words ("the next call writes the winning screen; the lucky
// caller is 2 calls away").
std::string CycleInWords(const ConfigRecord& record);

// The display file as the runs name it, and as this machine's path.
struct DisplayFileInfo {
  std::optional<std::string> dos;   // none: no name (why in `problem`)
  std::optional<std::string> path;  // none: cannot be mapped (why in `problem`)
  std::string problem;
  bool exists = false;
};
DisplayFileInfo LocateDisplayFile(const ConfigRecord& record, const host::BoardSettings& board);

// `record_file`: the record's full path.
std::string ShowText(const ConfigRecord& record, const std::string& record_file,
                     const host::BoardSettings& board);
std::string ShowJson(const ConfigRecord& record, const std::string& record_file,
                     const host::BoardSettings& board);

enum class Level { kOk, kWarning, kProblem };
struct Finding {
  Level level;
  std::string what;    // what was found
  std::string advice;  // what to do about it; empty when nothing
};

// What a board whose lines run on several machines needs of the file system
// under `what` ("the record", locked by every run; "the display directory"):
// locks that hold across machines, and data read as the last writer left it.
// `direct_io`: whether a GlusterFS client passes data straight through.
Finding FileSystemFinding(std::string_view what, const host::Mount& mount,
                          std::optional<bool> direct_io, bool locked);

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

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_REPORT_H_
