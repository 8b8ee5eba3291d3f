// What `show` says of a record: the settings, where the display file is on
// this machine, and where the count stands.
#ifndef VELLA_SYSOP_SHOW_H_
#define VELLA_SYSOP_SHOW_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/board_settings.h"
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

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_SHOW_H_
