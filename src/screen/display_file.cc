#include "screen/display_file.h"

#include <string_view>

#include "console/command.h"
#include "host/board.h"
#include "host/event_log.h"
#include "host/failure.h"
#include "record/config_record.h"
#include "text/blanks.h"

namespace vella {

std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension) {
  std::string directory(TrimBlanks(record.DisplayDir.Text()));
  if (directory.empty()) Fail("no display directory is set");
  if (directory.back() != '\\') directory += '\\';
  std::string base(TrimBlanks(record.HelloName.Text()));
  if (base.empty()) Fail("no hello screen name is set");
  if (base.find_first_of("*?") != std::string::npos) Fail("the hello screen name holds a wildcard");
  return directory + base + "." + std::string(extension);
}

std::string DisplayFilePath() {
  return DisplayFilePath(Config, host::DisplayExtension(host::Board()));
}

void RemoveWinningScreen() {
  std::string command_line = "del " + DisplayFilePath();
  std::string said = RunCommand(command_line);
  LogCallEvent(said.empty() ? "winning screen removed (" + command_line + ")"
                            : "winning screen removal (" + command_line + "): " + said);
}

void LogCallEvent(const std::string& event) {
  host::LogEvent("call " + std::to_string(Config.TotalCalls) + ": " + event);
}

}  // namespace vella
