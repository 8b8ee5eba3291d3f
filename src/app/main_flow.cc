#include "app/main_flow.h"

#include <array>
#include <exception>

#include "console/console.h"
#include "console/output.h"
#include "host/board.h"
#include "host/event_log.h"
#include "host/letter_case.h"
#include "host/signals.h"
#include "host/unwind.h"
#include "record/config_file.h"
#include "record/config_record.h"
#include "record/cycle.h"
#include "screen/display_file.h"
#include "screen/winning_screen.h"
#include "setup/configuration_menu.h"

namespace vella {
namespace {

void CountCall() {
  // Run as a door on the caller's terminal, only the lucky call shows
  // anything: every other leaves the caller's screen as it found it.
  host::ShowWay show = host::Board().show;
  bool door = show == host::ShowWay::kDoor;
  if (!door) ClearScreen();
  ConfigFile file = ConfigFile::OpenForUpdate();
  file.Read(Config);
  Config.TotalCalls = WrappingAdd(Config.TotalCalls, 1);
  file.WriteCallCount(Config.TotalCalls);
  const CallDuty duty = DutyOfCall(Config.TotalCalls, Config.LuckyCall);
  // A removal is decided and done under the lock, against the count just
  // saved: no run takes down a screen that its record no longer calls for.
  const bool removes = (duty == CallDuty::kRemoveScreen && !door) || duty == CallDuty::kCleanUp;
  if (removes) {
    file.Sync();
  } else {
    file.Close();
  }
  if (!door) SetColor(11, 0);
  // A signal from outside that came while the record was being saved ends
  // the run now that the record is on disk, and once the display file it
  // calls for is written or removed (the writer's pause ends at once).
  switch (duty) {
    case CallDuty::kWriteScreen:
      if (!door) MakeWinningScreen();
      break;
    case CallDuty::kRemoveScreen:
      if (!door) RemoveWinningScreen();
      break;
    case CallDuty::kCleanUp:
      RemoveWinningScreenLeftUp();  // the lucky call's removal failed, or it was killed
      break;
    case CallDuty::kNone:
      break;
  }
  if (removes) file.Close();
  // Drawn with the record free: the lucky caller's key wait holds up no
  // other line's call.
  if (duty == CallDuty::kRemoveScreen && show != host::ShowWay::kFile) ShowWinningScreen();
  host::ThrowIfTerminated();
}

// The report shows only its kind; the log keeps what went wrong. A terminal
// that went away fails the run, its report and its end alike: said once.
class FailureLog {
 public:
  void operator()(const std::exception& failure) {
    if (last_ == failure.what()) return;
    last_ = failure.what();
    host::LogEvent("failure: " + last_);
  }

 private:
  std::string last_;
};

void MainFlow(std::string_view command_word) {
  if (IsSetupWord(command_word)) {
    // The menu builds the record afresh; a counted run reads every field.
    Config = ConfigRecord{};
    ConfigurationMenu();
    return;  // the menu ends the run itself
  }
  CountCall();
}

}  // namespace

std::string CommandWord(std::span<const std::string_view> arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  std::string word;
  for (size_t i = start; i < line.size() && line[i] != '\r' && line[i] != '\0'; ++i) {
    word += host::UpperAtoZ(line[i]);
  }
  return word;
}

bool IsSetupWord(std::string_view command_word) {
  static constexpr std::array<std::string_view, 3> kSetupWords = {"SETUP", "/SETUP", "-SETUP"};
  for (std::string_view setup_word : kSetupWords) {
    if (command_word == setup_word) return true;
  }
  return false;
}

void ErrorReport(FailureKind kind) {
  if (kind == FailureKind::kFileNotFound) {
    ClearScreen();
    SetColor(11);
    MoveCursor(3, 5);
    WriteText("No config file found. Please see Doc's for configuring", kLineEnd);
    MoveCursor(4, 5);
    WriteText("for proper operation", kLineEnd);
    SetColor(7);
  } else {
    SetColor(12);
    ClearScreen();
    MoveCursor(3, 5);
    WriteText("Unexpected Error.... contact author", kLineEnd);
    SetColor(7);
  }
}

int RunProgram(host::Terminal& terminal, std::span<const std::string_view> arguments,
               const host::BoardSettings& settings) {
  Console console(terminal);
  ConsoleScope scope(console);
  FailureLog log_failure;
  if (settings.HasProblems()) {
    for (const std::string& problem : host::SettingProblems(settings))
      host::LogEvent("setting: " + problem);
  }
  try {
    try {
      MainFlow(CommandWord(arguments));
    } catch (const Failure& failure) {
      log_failure(failure);
      ErrorReport(failure.kind());
    } catch (const Unwind&) {
      // The run's end, or its termination from outside: no report (the
      // caller re-raises the signal).
    } catch (const std::exception& failure) {  // out of memory, and the like
      log_failure(failure);
      ErrorReport(FailureKind::kOther);
    }
  } catch (const Failure& failure) {
    // The report itself could not be shown: the terminal is gone.
    log_failure(failure);
  }
  try {
    console.Finish();
  } catch (const Failure& failure) {
    log_failure(failure);
  }
  terminal.RestoreMode();
  return 0;
}

}  // namespace vella
