// The commands that change settings, set and edit, and get, which reads them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "host/board_settings.h"
#include "host/display_format.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/letter_case.h"
#include "host/place.h"
#include "host/process.h"
#include "host/temporary_file.h"
#include "record/config_file.h"
#include "record/cycle.h"
#include "screen/display_codes.h"
#include "screen/display_file.h"
#include "sysop/board_file.h"
#include "sysop/catalogue.h"
#include "sysop/check.h"
#include "sysop/commands.h"
#include "sysop/record_access.h"
#include "sysop/settings.h"
#include "sysop/show.h"
#include "sysop/usage_error.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

// The display file as this machine finds it (letter case aside, as DOS
// names are); none when the record gives it no name here.
std::optional<std::string> DisplayFileName(const ConfigRecord& record,
                                           const host::BoardSettings& board) {
  return LocateDisplayFile(record, board).path;
}

// The winning screen a writing run left up for `record`, by its path here.
std::optional<std::string> WinningScreenUp(const ConfigRecord& record,
                                           const host::BoardSettings& board) {
  if (std::optional<host::Place> place = WinningScreenLeftUp(record)) return place->Joined();
  // Its bytes may have changed since (a bottom line set): the count says it is up.
  DisplayFileInfo info = LocateDisplayFile(record, board);
  if (info.exists && CycleOf(record).state == CycleState::kScreenUp) return info.path;
  return std::nullopt;
}

// The record as it stands; a missing one as the zero bytes set starts from.
ConfigRecord RecordOrZeros() {
  try {
    return ReadRecord();
  } catch (const Failure& failure) {
    if (failure.kind() != FailureKind::kFileNotFound) throw;
    return ConfigRecord{};
  }
}

// Stores `changes` under the record's lock (or, dry, only says what they
// would do) and prints each change and what the cycle then lacks. `also`
// runs under the lock with the record before and after: it may refuse
// (UsageError), and nothing is written.
void StoreChanges(const std::vector<Change>& changes, bool dry_run, const Printer& print,
                  const std::function<void(const ConfigRecord& before, const ConfigRecord& after,
                                           std::vector<std::string>& lines)>& also) {
  ConfigRecord before, after;
  std::vector<std::string> lines;
  auto change = [&](ConfigRecord& record) {
    before = record;
    lines = ApplyChanges(changes, record);
    also(before, record, lines);
    after = record;
  };
  if (dry_run) {
    ConfigRecord record = RecordOrZeros();
    change(record);
  } else if (UpdateRecord(change)) {
    print.Out("created " + std::string(kConfigFileName) + "\n");
  }
  for (const std::string& line : lines) print.Out(VisibleHost(line) + "\n");
  bool counts = before.TotalCalls != after.TotalCalls || before.LuckyCall != after.LuckyCall;
  if (counts && CycleOf(after).state == CycleState::kLuckyCallPassed)
    print.Say("warning: the lucky call " + std::to_string(after.LuckyCall) +
              " is not ahead of the call count " + std::to_string(after.TotalCalls) +
              ": no caller wins until the count wraps; lucky-call=+N sets it N calls ahead");
  if (counts && CycleOf(after).state == CycleState::kScreenUp &&
      CycleOf(before).state != CycleState::kScreenUp)
    print.Say(
        "warning: the next call is the lucky one, and no writing call comes before it: "
        "the lucky caller sees no winning screen; lucky-call=+2 or more lets it be "
        "written");
  if (dry_run) print.Say("nothing written (--dry-run)");
}

// A value for the board setting `setting`, parsed by its own rules into
// `settings`; a refused one is a usage error.
void ParseBoardSetting(const host::BoardSetting& setting, const std::string& value,
                       host::BoardSettings& settings) {
  if (std::optional<std::string> problem = setting.parse(value, '\0', settings))
    throw UsageError(std::string(setting.name) + "=" + VisibleHost(value) + ": " + *problem);
}

// Refuses a bottom line that holds a byte `format` reads as a code.
void RefuseCodeBytes(const ConfigRecord& record, DisplayFormat format, size_t line) {
  size_t column = FindCodeByte(record.BottomLines[line].Text(), format);
  if (column == std::string::npos) return;
  throw UsageError("bottom-line-" + std::to_string(line + 1) + " holds " +
                   std::string(host::FormatRow(format).code_byte->name) + " at column " +
                   std::to_string(column + 1) + ", which the " +
                   std::string(host::DisplayFormatName(format)) +
                   " format reads as a code; nothing is written");
}

// set's work, for set and edit alike: `arguments` checked, stored, and each
// change printed. `force` changes the display format while a screen is up.
void SetSettings(std::span<const std::string> arguments, bool dry_run, bool force,
                 const Context& context) {
  const Printer& print = context.print;
  const host::BoardSettings& now = context.board;
  std::vector<std::string> fields;
  std::vector<const host::BoardSetting*> board;
  host::BoardSettings next = now;
  for (const std::string& argument : arguments) {
    size_t equals = argument.find('=');
    std::optional<CatalogueEntry> entry =
        equals == std::string::npos ? std::nullopt
                                    : FindInCatalogue(std::string_view(argument).substr(0, equals));
    if (!entry || !entry->board) {
      fields.push_back(argument);
      continue;
    }
    if (std::find(board.begin(), board.end(), entry->board) != board.end())
      throw UsageError(entry->name + " is given twice: which one is meant?");
    ParseBoardSetting(*entry->board, argument.substr(equals + 1), next);
    board.push_back(entry->board);
  }
  std::vector<std::string> warnings;
  std::vector<Change> changes;
  if (!fields.empty() || board.empty()) changes = ParseSettings(fields, warnings);
  // A board of another family may name the screen (and its twin) otherwise.
  bool form_changes =
      next.board != now.board || next.display_format != now.display_format ||
      !host::EqualsIgnoringCase(host::DisplayExtension(next), host::DisplayExtension(now));
  for (const host::BoardSetting* setting : board) {
    for (const host::GivenSetting& given : now.given) {
      if (given.name == setting->name && given.source.kind == host::SettingSource::kEnvironment)
        warnings.push_back(std::string(setting->name) +
                           " is set in this environment, and wins over " +
                           host::kBoardSettingsFile);
    }
  }
  for (const std::string& warning : warnings) print.Say("warning: " + warning);
  StoreChanges(
      changes, dry_run, print,
      [&](const ConfigRecord& before, const ConfigRecord& record, std::vector<std::string>& lines) {
        // The lucky call takes the screen down under the name the board has
        // now, and only on the call the record has for it now.
        std::optional<std::string> up = WinningScreenUp(before, now);
        bool renamed = DisplayFileName(record, next) != DisplayFileName(before, now);
        bool counts =
            before.TotalCalls != record.TotalCalls || before.LuckyCall != record.LuckyCall;
        if (up && !force) {
          if (form_changes)
            throw UsageError("the winning screen " + VisibleHost(*up) +
                             " is up, and the lucky call removes it under that name; set the "
                             "display format after the lucky call, or give --force, which "
                             "takes it down");
          // The lucky call would look under the new name, and this screen
          // would greet every later caller as the winner.
          if (renamed)
            throw UsageError("the winning screen " + VisibleHost(*up) +
                             " is up; the lucky call removes it under its present name: change "
                             "display-dir or hello-name after that call, or give --force, which "
                             "takes it down");
          if (counts)
            throw UsageError("the winning screen " + VisibleHost(*up) +
                             " is up for the lucky call " + std::to_string(before.LuckyCall) +
                             "; a new count or lucky call would leave it up for every caller "
                             "until the new cycle ends: set them after the lucky call, or give "
                             "--force, which takes it down");
        }
        // Forced: the screen comes down unless the record still calls for it there.
        if (up && (renamed || form_changes || CycleOf(record).state != CycleState::kScreenUp)) {
          if (dry_run) {
            lines.push_back("the winning screen " + *up + " would be taken down");
          } else {
            TakeDownWinningScreenOf(before, now.display_format, host::DisplayExtension(now),
                                    [&](const std::string& step) { lines.push_back(step); });
          }
        }
        for (size_t k = 0; k < kBottomLineCount; ++k) {
          if (form_changes || record.BottomLines[k] != before.BottomLines[k])
            RefuseCodeBytes(record, next.display_format, k);
        }
        for (const host::BoardSetting* setting : board) {
          std::string stored = setting->value(next);
          lines.push_back(ChangeLine(setting->setting, setting->value(now), stored));
          if (!dry_run) WriteBoardSetting(host::kBoardSettingsFile, setting->name, stored);
        }
      });
}

// The editor a sysop chose, as crontab -e finds it: its program and the
// arguments before the file's name.
std::vector<std::string> EditorCommand(const Environment& environment) {
  std::string_view text = environment.visual;
  if (text.empty()) text = environment.editor;
  if (text.empty()) text = "vi";
  std::vector<std::string> words;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find_first_of(" \t", start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (words.empty()) words.emplace_back("vi");
  return words;
}

void RunEditor(const std::string& file, const Environment& environment) {
  std::vector<std::string> words = EditorCommand(environment);
  std::optional<std::string> path = host::FindProgram(words[0], environment.search_path);
  if (!path) Fail("cannot find the editor " + words[0] + "; set VISUAL or EDITOR");
  words.push_back(file);
  std::optional<host::ProcessEnd> end = host::StartAndWait(*path, words);
  if (!end) FailAt("cannot start the editor", *path, errno);
  if (end->signal != 0 || end->exit_status != 0)
    Fail("the editor " + *path + " did not end well (" +
         (end->signal != 0 ? "signal " + std::to_string(end->signal)
                           : "status " + std::to_string(end->exit_status)) +
         "): nothing changed");
}

bool AskAgain(const Printer& print) {
  if (!isatty(STDIN_FILENO)) return false;
  print.Say("edit again? (y/n)");
  int answer = std::getchar();
  for (int c = answer; c != '\n' && c != EOF;) c = std::getchar();
  return answer == 'y' || answer == 'Y';
}

}  // namespace

int SetCommand(const Options& options, const Context& context) {
  SetSettings(std::span(options.words).subspan(1), options.dry_run, options.force, context);
  return 0;
}

int GetCommand(const Options& options, const Context& context) {
  std::vector<CatalogueEntry> entries;
  bool record_wanted = false;
  for (const std::string& name : std::span(options.words).subspan(1)) {
    std::optional<CatalogueEntry> entry = FindInCatalogue(name);
    if (!entry) throw UsageError(NoSuchSetting(name));
    record_wanted |= entry->field.has_value();
    entries.push_back(*std::move(entry));
  }
  std::optional<ConfigRecord> record;
  if (record_wanted) record = ReadRecord();
  std::string values;
  for (const CatalogueEntry& entry : entries)
    values += CatalogueValue(entry, record ? &*record : nullptr, context.board) + "\n";
  context.print.Out(values);
  return 0;
}

int EditCommand(const Options&, const Context& context) {
  const Printer& print = context.print;
  std::string offered = EditText(RecordOrZeros(), context.board);
  const std::string& directory = context.environment.temporary;
  host::TemporaryFile settings((directory.empty() ? std::string("/tmp") : directory) +
                               "/vellamorinth-settings-XXXXXX");
  const std::string& name = settings.name();
  if (!settings.is_open()) FailAt("cannot create the settings file", name, settings.error());
  host::File& file = settings.file();
  file.WriteAt(std::span(reinterpret_cast<const uint8_t*>(offered.data()), offered.size()), 0,
               "the settings file");
  file.SyncAndClose("the settings file");
  for (;;) {
    RunEditor(name, context.environment);
    try {
      std::vector<std::string> arguments =
          EditedSettings(offered, host::OpenRegularFile(name, O_RDONLY, 0, "the edited settings")
                                      .ReadAll("the edited settings"));
      if (arguments.empty()) {
        print.Say("no setting changed");
        return 0;
      }
      SetSettings(arguments, false, false, context);
      return 0;
    } catch (const UsageError& error) {
      print.Say(std::string(error.what()) + "; nothing changed");
      if (AskAgain(print)) continue;
      settings.Keep();
      throw UsageError("your edit is kept in " + name);
    }
  }
}

}  // namespace vella::sysop
