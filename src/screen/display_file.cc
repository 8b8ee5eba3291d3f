#include "screen/display_file.h"

#include <optional>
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
  if (std::optional<std::string> problem = HelloNameProblem(base)) Fail(*problem);
  return directory + base + "." + std::string(extension);
}

std::optional<std::string> HelloNameProblem(std::string_view hello) {
  if (hello.empty()) return "no hello screen name is set";
  if (hello.find_first_of("*?") != std::string_view::npos)
    return "the hello screen name holds a wildcard";
  return std::nullopt;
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
