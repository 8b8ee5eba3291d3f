// What `show` and `check` say about a record: the settings, where the
// display file is on this machine, and what the next runs will need.
#ifndef VELLA_SYSOP_REPORT_H_
#define VELLA_SYSOP_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "record/config_record.h"

namespace vella::sysop {

// How many counted calls until the one that writes the winning screen, that
// call included, with the counter's 32-bit wrap: 1 to 2^32.
struct Countdown {
  int64_t calls;
  bool wraps;      // the count passes 2147483647 on the way
  bool screen_up;  // the last counted call brought the count to the one before the lucky call
};
Countdown CallsUntilWinningScreen(const ConfigRecord& record);

// The display file as the runs name it, and as this machine's path.
struct DisplayFileInfo {
  std::optional<std::string> dos;   // none: no name (why in `problem`)
  std::optional<std::string> path;  // none: cannot be mapped (why in `problem`)
  std::string problem;
  bool exists = false;
};
DisplayFileInfo LocateDisplayFile(const ConfigRecord& record);

std::string ShowText(const ConfigRecord& record, const std::string& record_file);
std::string ShowJson(const ConfigRecord& record);

enum class Level { kOk, kWarning, kProblem };
struct Finding {
  Level level;
  std::string text;
};

// What a board whose lines run on several machines needs of the file system
// under `what` ("the record", locked by every run; "the display directory"):
// locks that hold across machines, and data read as the last writer left it.
// `direct_io`: whether a GlusterFS client passes data straight through.
Finding FileSystemFinding(std::string_view what, const host::Mount& mount,
                          std::optional<bool> direct_io, bool locked);

// What the next counted run, the writing run and the removing run need,
// tried where it can be tried without changing anything. `record_file` is
// the record's name here, tried for reading, writing and locking.
std::vector<Finding> CheckBoard(const ConfigRecord& record, const std::string& record_file);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_REPORT_H_
