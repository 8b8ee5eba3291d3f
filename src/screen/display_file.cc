#include "screen/display_file.h"

#include <errno.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/command.h"
#include "host/board.h"
#include "host/board_family.h"
#include "host/dos_path.h"
#include "host/event_log.h"
#include "host/failure.h"
#include "record/config_record.h"
#include "screen/kept_screen.h"
#include "screen/winning_screen.h"
#include "text/blanks.h"

namespace vella {

std::optional<std::string> HelloNameProblem(std::string_view hello) {
  hello = TrimBlanks(hello);
  if (hello.empty()) return "no hello screen name is set";
  if (hello.find_first_of("*?") != std::string_view::npos)
    return "the hello screen name holds a wildcard";
  if (hello.find('.') != std::string_view::npos)
    return "the hello screen name holds a \".\": it is the name without its extension, which "
           "the run adds";
  // Anything more would name a file outside the display directory.
  if (hello.find_first_of("\\/:") != std::string_view::npos)
    return "the hello screen name is more than a name: it holds \\, / or :";
  return std::nullopt;
}

namespace {

// The display file's DOS name, or none and why.
std::optional<std::string> NameOf(const ConfigRecord& record, std::string_view extension,
                                  std::string& problem) {
  std::string directory(TrimBlanks(record.DisplayDir.Text()));
  if (directory.empty()) {
    problem = "no display directory is set";
    return std::nullopt;
  }
  if (directory.back() != '\\') directory += '\\';
  std::string hello = record.HelloName.Text();
  if (std::optional<std::string> wrong = HelloNameProblem(hello)) {
    problem = *wrong;
    return std::nullopt;
  }
  return directory +
         host::NewDisplayName(host::FamilyRow(host::Board().board), TrimBlanks(hello), extension);
}

}  // namespace

std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension) {
  std::string problem;
  std::optional<std::string> name = NameOf(record, extension, problem);
  if (!name) Fail(problem);
  return *name;
}

std::string DisplayFilePath() {
  return DisplayFilePath(Config, host::DisplayExtension(host::Board()));
}

std::optional<host::Place> DisplayFilePlace(const ConfigRecord& record) {
  return DisplayFilePlace(record, host::DisplayExtension(host::Board()));
}

std::optional<host::Place> DisplayFilePlace(const ConfigRecord& record,
                                            std::string_view extension) {
  // Looked for on a few calls of every board, one never set up included: a
  // name that no writer could have written to (a NUL byte ends it, as in a
  // record of zero bytes) costs nothing more.
  auto holds_nul = [](const auto& field) {
    return std::find(field.bytes().begin(), field.bytes().end(), '\0') != field.bytes().end();
  };
  if (holds_nul(record.DisplayDir) || holds_nul(record.HelloName)) return std::nullopt;
  std::string problem;
  std::optional<std::string> name = NameOf(record, extension, problem);
  if (!name || !host::DriveIsMapped(*name)) return std::nullopt;
  try {
    return host::HostPlace(*name);
  } catch (const Failure&) {
    return std::nullopt;  // out of its drive: no screen of ours there
  }
}

namespace {

// The screen's UTF-8 twin goes with it: only a file that holds exactly the
// twin, never a file of the board's own of that name.
void RemoveTwin(const ConfigRecord& record, DisplayFormat format, const Tell& tell) {
  std::string_view twin = host::FamilyRow(host::Board().board).utf8_twin;
  if (twin.empty()) return;
  std::optional<host::Place> place = DisplayFilePlace(record, twin);
  if (!place) return;
  std::string bytes = WinningScreenTwinBytes(record, format);
  if (host::ReadRegularFile(*place, bytes.size() + 1) != bytes) return;
  if (host::RemoveRegularFile(*place) == host::Removal::kRefused) {
    tell("the winning screen's UTF-8 twin: cannot remove " + place->Joined() + ": " +
         std::strerror(errno));
    return;
  }
  tell("the winning screen's UTF-8 twin removed: " + place->Joined());
}

}  // namespace

void RemoveWinningScreen() {
  std::string command_line = "del " + DisplayFilePath();
  std::optional<host::Place> place = DisplayFilePlace(Config);
  std::string winning = WinningScreenBytes(Config, host::Board().display_format);
  // Without an interpreter of the sysop's, the run's own del takes down only
  // the winning screen, and the board's own screen replaces it in one step:
  // no caller meanwhile finds no screen at all.
  if (place && !InterpreterName() &&
      (HasKeptScreen(*place) || HoldsAnotherScreen(*place, winning))) {
    TakeDownWinningScreen(*place, winning, Caller::kLuckyCall, "winning screen", LogCallEvent);
    RemoveTwin(Config, host::Board().display_format, LogCallEvent);
    return;
  }
  std::string said = RunCommand(command_line);
  LogCallEvent(said.empty() ? "winning screen removed (" + command_line + ")"
                            : "winning screen removal (" + command_line + "): " + said);
  if (place)
    TakeDownWinningScreen(*place, winning, Caller::kLuckyCall, "winning screen", LogCallEvent);
  RemoveTwin(Config, host::Board().display_format, LogCallEvent);
}

std::optional<host::Place> WinningScreenLeftUp(const ConfigRecord& record) {
  std::optional<host::Place> place = DisplayFilePlace(record);
  if (!place) return std::nullopt;
  // Far more than a winning screen: a file that size is not one.
  constexpr size_t kLargest = 64 * 1024;
  std::optional<std::string> held = host::ReadRegularFile(*place, kLargest);
  if (!held || *held != WinningScreenBytes(record, host::Board().display_format))
    return std::nullopt;
  return place;
}

void RemoveWinningScreenLeftUp() {
  std::optional<host::Place> place = DisplayFilePlace(Config);
  if (!place) return;
  TakeDownWinningScreen(*place, WinningScreenBytes(Config, host::Board().display_format),
                        Caller::kLaterCall, "winning screen left up after the lucky call",
                        LogCallEvent);
  RemoveTwin(Config, host::Board().display_format, LogCallEvent);
}

bool TakeDownWinningScreenOf(const ConfigRecord& record, DisplayFormat format,
                             std::string_view extension, const Tell& tell) {
  std::optional<host::Place> place = DisplayFilePlace(record, extension);
  if (!place) return false;
  TakeDownWinningScreen(*place, WinningScreenBytes(record, format), Caller::kLuckyCall,
                        "winning screen", tell);
  RemoveTwin(record, format, tell);
  return true;
}

void LogCallEvent(const std::string& event) {
  host::LogEvent("call " + std::to_string(Config.TotalCalls) + ": " + event);
}

}  // namespace vella
