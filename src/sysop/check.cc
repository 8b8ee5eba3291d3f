#include "sysop/check.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/command.h"
#include "host/board_family.h"
#include "host/dos_path.h"
#include "host/drop_file.h"
#include "host/entry_lookup.h"
#include "host/event_log.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/file_state.h"
#include "host/letter_case.h"
#include "host/place.h"
#include "host/process.h"
#include "host/replace_file.h"
#include "host/temporary_file.h"
#include "record/config_file.h"
#include "record/cycle.h"
#include "record/record_space.h"
#include "screen/board_foresight.h"
#include "screen/display_codes.h"
#include "screen/display_file.h"
#include "screen/kept_screen.h"
#include "screen/winning_screen.h"
#include "sysop/board_file.h"
#include "sysop/file_system_report.h"
#include "sysop/record_access.h"
#include "sysop/show.h"
#include "text/blanks.h"
#include "text/escape.h"
#include "text/word_list.h"

namespace vella::sysop {
namespace {

std::string Errno() { return std::strerror(errno); }

// Opens for reading and writing and takes the write lock, as a counted run
// does; released again at once.
Finding CheckRecordFile(const std::string& name) {
  std::string shown = VisibleHost(name);
  host::OpenOutcome outcome;
  host::File file = host::TryOpenRegularFile(name, O_RDWR, 0, outcome);
  if (outcome == host::OpenOutcome::kRefused)
    return Problem("the record " + shown + " cannot be opened for writing (" + Errno() +
                       "): every counted call fails",
                   "let this user write it");
  if (outcome == host::OpenOutcome::kNotRegular)
    return Problem("the record " + shown + " is not a regular file", "put the record there");
  try {
    ConfigFile::OpenForUpdate();
  } catch (const Failure& failure) {
    return Problem(VisibleHost(failure.what()) + ": counted calls would fail");
  }
  return Ok("the record " + shown + " can be read, written and locked");
}

// Several names for the one record, as a copy from a DOS disk may add: the
// runs take one of them.
void CheckRecordNames(std::vector<Finding>& findings) {
  std::vector<std::string> names = host::EntriesIgnoringCase("", kConfigFileName);
  if (names.size() < 2) return;
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + VisibleHost(name);
  findings.push_back(
      Warning("several files here are named " + std::string(kConfigFileName) +
                  " in some letter case: " + listed,
              "the runs use " + VisibleHost(*FindConfigFile()) + "; remove or rename the others"));
}

void CheckRecordSize(const RecordRead& read, std::vector<Finding>& findings) {
  if (read.size >= static_cast<off_t>(kRecordSize)) return;
  findings.push_back(
      Warning("the record " + VisibleHost(read.name) + " holds " + std::to_string(read.size) +
                  " bytes, not " + std::to_string(kRecordSize) +
                  ": a run reads the missing ones as zero "
                  "bytes, the call count as " +
                  std::to_string(read.record.TotalCalls) + " and the lucky call as " +
                  std::to_string(read.record.LuckyCall),
              "check the settings with show; set what is wrong, and the file grows to " +
                  std::to_string(kRecordSize) + " bytes"));
}

Finding CheckCycle(const ConfigRecord& record) {
  Cycle cycle = CycleOf(record);
  switch (cycle.state) {
    case CycleState::kLuckyCallPassed:
      return Problem("the lucky call " + std::to_string(record.LuckyCall) +
                         " is not ahead of the call count " + std::to_string(record.TotalCalls) +
                         ": no winner until the count wraps",
                     "set lucky-call=+N for the lucky call N calls from now");
    case CycleState::kScreenUp:
      return Ok(
          "the count is one below the lucky call: the next call is the lucky one, which "
          "removes the winning screen");
    case CycleState::kScreenDue:
    case CycleState::kCounting:
      break;
  }
  int64_t calls = *cycle.calls_until_winning_screen;
  return Ok("the winning screen is written " + std::to_string(calls) + " counted " +
            (calls == 1 ? "call" : "calls") + " from now");
}

// A text the setup menu cut at its field's width fills the whole field.
bool Full(std::span<const char> field) {
  char last = field.back();
  return last != ' ' && last != '\0';
}

// Where the display file goes, as the writing run will find it: the
// directory, tried as the writing run uses it (a file as large as the
// winning screen, put on disk: a full disk refuses that, not the creation),
// and what stands at the name.
void CheckDisplayFile(const ConfigRecord& record, const DisplayFileInfo& info,
                      const host::BoardSettings& board, std::vector<Finding>& findings) {
  if (!info.dos) {
    findings.push_back(Problem("the display file has no name: " + VisibleHost(info.problem),
                               "set display-dir and hello-name"));
    return;
  }
  std::string dos = VisibleCp437(*info.dos);
  if (!info.path) {
    findings.push_back(
        Problem("the display file " + dos + " has no path here: " + VisibleHost(info.problem)));
    return;
  }
  std::string path = VisibleHost(*info.path);
  findings.push_back(Ok("the display file " + dos + " is " + path + " here"));
  std::string directory = host::ParentDirectory(*info.path);
  std::string shown_directory = VisibleHost(directory);
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    std::string advice = "create it, or set display-dir";
    if (Full(record.DisplayDir.bytes()))
      advice += "; it fills all " + std::to_string(record.DisplayDir.bytes().size()) +
                " characters of its field, as a longer path the menu cut does: map a drive "
                "letter to a directory near it (VELLAMORINTH_DRIVE_D) and set display-dir to "
                "the short name, such as D:\\DISP";
    findings.push_back(Problem(
        "the display directory " + shown_directory + " cannot be found (" + Errno() + ")", advice));
    return;
  }
  if (!S_ISDIR(status.st_mode)) {
    findings.push_back(Problem("the display directory " + shown_directory + " is not a directory",
                               "set display-dir to the board's display directory"));
    return;
  }
  // The writing run rewrites a file it may write where it may not replace it.
  const bool writable =
      info.exists && faccessat(AT_FDCWD, info.path->c_str(), W_OK, AT_EACCESS) == 0;
  if (info.exists && !writable && errno != ENOENT) {
    findings.push_back(Problem("the display file " + path + " may not be written by this user (" +
                                   Errno() + "): the writing run would fail",
                               "give the board's user the file (chown), or let it write there "
                               "(chmod)"));
    return;
  }
  // Removed however the check leaves, never left in the sysop's directory.
  host::TemporaryFile probe(directory + "/.vellamorinth-check-XXXXXX");
  host::File& file = probe.file();
  if (!probe.is_open() && !writable) {
    findings.push_back(Problem("no file can be created in the display directory " +
                                   shown_directory + " (" + std::strerror(probe.error()) +
                                   "): the writing run would fail",
                               "let this user write there"));
    return;
  }
  std::string screen = WinningScreenBytes(record, board.display_format);
  if (!probe.is_open()) {
    findings.push_back(
        Ok("no file can be created in the display directory, but the display "
           "file may be written: the writing run rewrites it in place"));
  } else {
    try {
      file.WriteAt(std::span(reinterpret_cast<const uint8_t*>(screen.data()), screen.size()), 0,
                   "the probe");
      file.SyncAndClose("the probe");
      findings.push_back(Ok("a file can be created in the display directory"));
    } catch (const Failure& failure) {
      findings.push_back(Problem("the winning screen cannot be written in the display directory " +
                                     shown_directory + " (" + failure.reason() +
                                     "): the writing run would fail",
                                 "make room on its disk"));
    }
  }
  probe.Remove();
  if (std::optional<FileSystemHere> here = FileSystemOf(directory))
    findings.push_back(FileSystemFinding("the display directory", *here, false));
  try {
    host::Parent parent = host::OpenParent(host::HostPlace(*info.dos), "the display file");
    for (const std::string& stray : host::StrayTemporaryFiles(parent.directory, parent.name))
      findings.push_back(Warning("a killed writing run left its temporary file " +
                                 VisibleHost(host::JoinPath(directory, stray)) +
                                 " behind: the next writing run removes it"));
  } catch (const Failure&) {
    // The directory was found above; a link out of its drive is the writer's to refuse.
  }
  // The writing run's own refusal, asked of it.
  if (std::optional<std::string> refusal = host::ReplaceRefusal(host::HostPlace(*info.dos))) {
    findings.push_back(
        Problem("the display file " + path + " is " + *refusal + ": the writing run fails on it",
                "remove it; the writing run makes the file"));
    return;
  }
  bool up = CycleOf(record).state == CycleState::kScreenUp;
  host::Place place = host::HostPlace(*info.dos);
  // What the directory lets the lucky call do: a file it cannot remove, nor
  // replace, it can only rewrite in place or empty.
  std::optional<std::string> cannot_remove =
      info.exists ? host::RemovalRefusal(place) : std::nullopt;
  if (cannot_remove)
    findings.push_back(Problem(
        "the lucky call cannot take the winning screen down from " + path + ": " +
            VisibleHost(*cannot_remove) + "; it can only rewrite the file in place or empty it",
        "give the display directory to the board's user, or make it writable by that "
        "user and not sticky (chmod o-t), or give that user the file (chown)"));
  std::optional<KeptScreen> kept;
  try {
    kept = FindKeptScreen(place.path.substr(place.path.rfind('/') + 1));
  } catch (const Failure& failure) {
    findings.push_back(Problem(VisibleHost(failure.what()), "let the board's user read it"));
  }
  std::string kept_path = kept ? VisibleHost(KeptScreenPath(*kept)) : "";
  if (up && kept)
    findings.push_back(Ok("the board's own screen kept in " + kept_path + " goes back at " + path +
                          " on the lucky call"));
  if (up && info.exists && !cannot_remove) {
    findings.push_back(Ok("the winning screen " + path + " is up for the lucky caller"));
  } else if (up && !info.exists) {
    findings.push_back(
        Problem("the count says the winning screen is up, but " + path +
                    " is not there: this cycle's screen is missing, and the lucky caller sees none",
                "set total-calls=" + std::to_string(WrappingAdd(record.LuckyCall, -2)) +
                    " for the next call to write it"));
  } else if (!up && kept) {
    findings.push_back(
        Warning("the board's own screen is kept in " + kept_path + ", not back at " + path,
                "put it back (cp -p " + kept_path + " " + path +
                    ") and remove the copy, or remove the copy if it is back"));
  } else if (!up && info.exists && WinningScreenLeftUp(record)) {
    findings.push_back(Ok("the display file " + path +
                          " holds this record's winning screen: the writing run writes over it"));
  } else if (!up && info.exists) {
    struct stat kept_directory {};
    bool keeps = stat(kKeptDirectory, &kept_directory) == 0 ? host::MayCreateIn(kKeptDirectory)
                                                            : host::MayCreateIn(".");
    if (keeps) {
      findings.push_back(Ok("the display file " + path +
                            " exists now: the writing run keeps it in " + kKeptDirectory +
                            " beside the record, and the lucky call puts it back"));
    } else {
      findings.push_back(
          Problem("the display file " + path + " exists now, and this user may not keep it in " +
                      kKeptDirectory + " beside the record: the writing run would fail",
                  "let the board's user write in the record's directory"));
    }
  }
}

Finding CheckInterpreter() {
  std::optional<std::string> name = InterpreterName();
  if (!name) return Ok("no COMSPEC is set: the lucky call takes the display file down itself");
  std::string named = name->empty() ? "COMSPEC is set and empty, which a run takes as "
                                    : "COMSPEC=" + VisibleHost(*name) + " names ";
  std::string advice = "the lucky call's removal fails; fix or unset COMSPEC";
  try {
    std::string path = host::HostPath(*name);
    if (std::optional<std::string> problem = host::StartProblem(path))
      return Problem(named + VisibleHost(path) + ", which cannot be started: " + *problem, advice);
    return Ok(named + VisibleHost(path) + ", which can be started");
  } catch (const Failure& failure) {
    return Problem(
        "COMSPEC=" + VisibleHost(*name) + " cannot be started: " + VisibleHost(failure.what()),
        advice);
  }
}

std::string ByteName(uint8_t byte) {
  if (byte == 27) return "ESC";
  if (byte == 127) return "DEL";
  return "control byte " + std::to_string(byte);
}

// What the winning screen carries to the callers as it stands.
void CheckShownToCallers(const ConfigRecord& record, const RecordField& field,
                         std::vector<Finding>& findings) {
  bool clean = true;
  for (size_t k = 0; k < field.count; ++k) {
    std::span<const char> bytes = field.Text(record, k);
    for (size_t column = 0; column < bytes.size(); ++column) {
      uint8_t byte = static_cast<uint8_t>(bytes[column]);
      if ((byte == 0 || byte >= 32) && byte != 127) continue;
      findings.push_back(Warning(field.Subject(k) + " holds " + ByteName(byte) + " at column " +
                                     std::to_string(column + 1) +
                                     ", which a caller's terminal acts on",
                                 "set " + field.Setting(k) + "=..."));
      clean = false;
      break;
    }
  }
  if (clean)
    findings.push_back(Ok(
        (field.count > 1 ? "the " + field.Collective() + " hold" : field.Collective() + " holds") +
        " nothing a caller's terminal acts on"));
}

void CheckFields(const ConfigRecord& record, std::vector<Finding>& findings) {
  for (const RecordField& field : kRecordFields) {
    // A full display directory matters only when it cannot be found, said there.
    if (!field.cut_when_full || field.offset == kDisplayDirOffset) continue;
    for (size_t k = 0; k < field.count; ++k) {
      if (!Full(field.Text(record, k))) continue;
      findings.push_back(
          Warning(field.Subject(k) + " fills all " + std::to_string(field.width) +
                      " characters of its field: a longer text was cut",
                  "check it with show, and shorten it with set " + field.Setting(k) + "=..."));
    }
  }
  for (const RecordField& field : kRecordFields) {
    if (field.shown_to_callers) CheckShownToCallers(record, field, findings);
  }
}

// What a board reading the @-code form does with each code of the sysop's
// text, read as the preview reads it.
void CheckAtCodes(const ConfigRecord& record, std::vector<Finding>& findings) {
  for (size_t k = 0; k < kBottomLineCount; ++k) {
    const std::string text = record.BottomLines[k].Text();
    for (size_t at = 0; at < text.size();) {
      std::optional<std::pair<DisplayToken, size_t>> code =
          AtCodeAt(std::string_view(text).substr(at));
      if (!code) {
        ++at;
        continue;
      }
      std::string_view does = code->first.kind == DisplayToken::Kind::kClear
                                  ? "clears the screen, and what stands above it with it"
                              : code->first.kind == DisplayToken::Kind::kPause
                                  ? "stops the screen until the caller presses a key"
                                  : "changes the colour of what follows";
      findings.push_back(Warning("bottom line " + std::to_string(k + 1) + " holds " +
                                     VisibleCp437(std::string_view(text).substr(at, code->second)) +
                                     " at column " + std::to_string(at + 1) +
                                     ", which the board reads as a code: it " + std::string(does),
                                 "keep it if that is meant, or set bottom-line-" +
                                     std::to_string(k + 1) + "=... without it"));
      at += code->second;
    }
  }
}

// What the board's display format asks of the bottom lines, and a screen of
// another format's name that no run will remove.
void CheckDisplayForm(const ConfigRecord& record, const host::BoardSettings& board,
                      std::vector<Finding>& findings) {
  host::DisplayFormat format = board.display_format;
  std::string extension = host::DisplayExtension(board);
  std::string_view name = host::DisplayFormatName(format);
  for (size_t k = 0; k < kBottomLineCount; ++k) {
    size_t column = FindCodeByte(record.BottomLines[k].Text(), format);
    if (column == std::string::npos) continue;
    findings.push_back(Problem("bottom line " + std::to_string(k + 1) + " holds " +
                                   std::string(host::FormatRow(format).code_byte->name) +
                                   " at column " + std::to_string(column + 1) + ", which the " +
                                   std::string(name) +
                                   " format reads as a code: callers do not see it as written",
                               "set bottom-line-" + std::to_string(k + 1) + "=..."));
  }
  if (FormatInfo(format).caller_sees == DisplayFormatInfo::CallerSees::kSysopCodesAct)
    CheckAtCodes(record, findings);
  // This record's winning screen under any other name or format in the
  // display directory: no run takes it down.
  DisplayFileInfo info = LocateDisplayFile(record, board);
  if (!info.path) return;  // the display file's own findings say why
  std::string directory = host::ParentDirectory(*info.path);
  std::vector<std::pair<DisplayFormat, std::string>> screens;
  for (const DisplayFormatInfo& other : DisplayFormats())
    screens.emplace_back(other.format, WinningScreenBytes(record, other.format));
  std::string hello(TrimBlanks(record.HelloName.Text()));
  for (const std::string& entry :
       host::DirectoryEntries(directory).value_or(std::vector<std::string>{})) {
    std::string path = host::JoinPath(directory, entry);
    struct stat status {};
    if (path == *info.path || lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
      continue;
    bool sized = std::any_of(screens.begin(), screens.end(), [&](const auto& screen) {
      return static_cast<off_t>(screen.second.size()) == status.st_size;
    });
    std::optional<std::string> bytes = sized ? ReadRegularFile(path) : std::nullopt;
    for (const auto& [other, screen] : screens) {
      if (!bytes || *bytes != screen) continue;
      bool same_name = host::EqualsIgnoringCase(entry.substr(0, entry.rfind('.')), hello);
      std::string advice = "delete it";
      if (std::optional<KeptScreen> kept = FindKeptScreen(entry))
        advice = "put back the board's own screen kept in " + VisibleHost(KeptScreenPath(*kept)) +
                 " (cp -p), and remove the copy";
      findings.push_back(Warning(VisibleHost(path) + " is a winning screen in the " +
                                     std::string(host::DisplayFormatName(other)) +
                                     " format, left by a change of " +
                                     (same_name ? "format" : "name") + ": no run removes it",
                                 advice));
      break;
    }
  }
  // A copy kept for a name the record no longer gives.
  for (const KeptScreen& kept : KeptScreens()) {
    std::string name = kept.place.path.substr(kept.place.path.rfind('/') + 1);
    if (!host::EqualsIgnoringCase(name, info.path->substr(info.path->rfind('/') + 1)))
      findings.push_back(Warning("the board's screen kept in " + VisibleHost(KeptScreenPath(kept)) +
                                     " is for a display file the record no longer names",
                                 "put it back where it came from, and remove the copy"));
  }
}

// What a run would take from the drop file the board names, as it is now;
// and how the board moves the lucky call on.
void CheckCaller(const host::BoardSettings& settings, const ConfigRecord* record,
                 std::vector<Finding>& findings) {
  if (settings.lucky_every > 0)
    findings.push_back(Ok("each lucky call moves the lucky call on " +
                          std::to_string(settings.lucky_every) +
                          " calls (VELLAMORINTH_LUCKY_EVERY): a prize every " +
                          std::to_string(settings.lucky_every) + " calls"));
  if (settings.drop_file.empty()) {
    if (!settings.skip_callers.empty() || settings.min_security)
      findings.push_back(
          Warning("VELLAMORINTH_SKIP_CALLERS or VELLAMORINTH_MIN_SECURITY is set, but no "
                  "VELLAMORINTH_DROP_FILE: without the caller every call counts",
                  "set VELLAMORINTH_DROP_FILE to the drop file the board writes"));
    return;
  }
  host::DropFileReading reading = host::ReadDropFile(settings);
  if (reading.path.empty()) {  // {node} without a node: each node's wrapper gives its own
    findings.push_back(Ok(VisibleHost(reading.problem) +
                          " here: VELLAMORINTH_NODE=N vellamorinth-sysop check reads node N's"));
    return;
  }
  if (reading.missing) {
    findings.push_back(Ok("the drop file " + VisibleHost(reading.path) +
                          " is not there now: the board writes it for each call"));
    return;
  }
  if (!reading.caller) {
    findings.push_back(
        Warning(VisibleHost(reading.problem), "a run counts such a call without its caller"));
    return;
  }
  const host::Caller& caller = *reading.caller;
  std::string taken = "the drop file " + VisibleHost(reading.path) + " names caller " +
                      host::CallerText(caller) + ", security level " +
                      std::to_string(caller.security);
  std::optional<std::string> why =
      record ? host::WhyNotCounted(caller, record->SysopName.Text(), settings) : std::nullopt;
  findings.push_back(Ok(taken + (why ? "; a run would not count the call: " + *why
                                     : "; a run would count the call")));
}

std::string ShownWords(const std::vector<std::string>& paths) {
  if (paths.empty()) return "no file of the screen";
  if (paths.size() == 1) return VisibleHost(paths[0]);
  std::vector<std::string> shown;
  for (const std::string& path : paths) shown.push_back(VisibleHost(path));
  return "one of " + WordList(std::span<const std::string>(shown)) + " at random";
}

// Which file the board will show each kind of caller once the screen is up,
// and what would keep the lucky caller from it or show it to another.
void CheckBoardShows(const ConfigRecord& record, const host::BoardSettings& settings,
                     std::vector<Finding>& findings) {
  const host::BoardFamilyRow& row = host::FamilyRow(settings.board);
  std::string way = "VELLAMORINTH_SHOW=" + std::string(host::ShowWayName(settings.show)) + " (" +
                    std::string(row.name) + " suits " + std::string(row.suits) + ")";
  if (settings.show == host::ShowWay::kDoor) {
    findings.push_back(
        Ok("the lucky call's run draws the winning screen on its caller's "
           "terminal, and no display file is written: " +
           way));
    return;
  }
  Foresight sight;
  try {
    sight = ForeseeDisplay(record, settings);
  } catch (const Failure&) {
    return;  // no name or no path: the display file's findings say why
  }
  std::string shown = std::string(row.title) + " will show an ANSI caller " +
                      ShownWords(sight.ansi) + ", a plain caller " + ShownWords(sight.plain);
  if (sight.twin) shown += ", a UTF-8 caller " + ShownWords(sight.utf8);
  findings.push_back(sight.warnings.empty() ? Ok(shown + "; " + way) : Warning(shown + "; " + way));
  for (const BoardWarning& warning : sight.warnings)
    findings.push_back(Warning(VisibleHost(warning.what), VisibleHost(warning.advice)));
}

// What each check is given: the board's settings, and the record when it
// could be read (else why not).
struct Board {
  const host::BoardSettings& settings;
  const RecordRead* read;
  const std::optional<Finding>& unreadable;
};

// The help names the record's size; a record of another size must say so.
static_assert(kRecordSize == 496);

// In the order their findings are listed. A check that needs the record is
// left out when it cannot be read; the others are made all the same.
struct Check {
  std::string_view says;  // for the help
  bool needs_record;
  void (*run)(const Board& board, std::vector<Finding>& findings);
};
constexpr Check kChecks[] = {
    {"one file of the record's name here", false,
     [](const Board&, std::vector<Finding>& findings) { CheckRecordNames(findings); }},
    {"the record can be read, written and locked", false,
     [](const Board& board, std::vector<Finding>& findings) {
       findings.push_back(board.read ? CheckRecordFile(board.read->name) : *board.unreadable);
     }},
    {"it is whole (496 bytes)", true,
     [](const Board& board, std::vector<Finding>& findings) {
       CheckRecordSize(*board.read, findings);
     }},
    {"a short or missing record has room on its file system to grow or be made", false,
     [](const Board&, std::vector<Finding>& findings) {
       if (std::optional<std::string> problem = RecordSpaceProblem())
         findings.push_back(Problem(*problem,
                                    "make room there: until then every counted call "
                                    "fails"));
     }},
    {"the lucky call is ahead of the count", true,
     [](const Board& board, std::vector<Finding>& findings) {
       findings.push_back(CheckCycle(board.read->record));
     }},
    {"the display file has a name and a path here (drive mapped); its directory exists and "
     "takes a new file (tried, then removed); nothing stands at its name that the writing run "
     "refuses (a link, a directory), and a file there may be written and kept; the lucky call "
     "can take the screen down (a sticky directory, or one this user may not change, lets it "
     "only rewrite or empty the file); the winning screen is there while the count says it is "
     "up, and a kept screen is back when it should be",
     true,
     [](const Board& board, std::vector<Finding>& findings) {
       const ConfigRecord& record = board.read->record;
       CheckDisplayFile(record, LocateDisplayFile(record, board.settings), board.settings,
                        findings);
     }},
    {"the bottom lines hold nothing the board's format reads as a code; no winning screen of "
     "this record is left under another name or format, and no screen is kept for a name the "
     "record no longer gives",
     true,
     [](const Board& board, std::vector<Finding>& findings) {
       CheckDisplayForm(board.read->record, board.settings, findings);
     }},
    {"the file the board will show an ANSI caller and a plain one once the screen is up, and "
     "none that would win over it (a variant, an override folder, an earlier extension, a "
     "UTF-8 twin) or show it before login",
     true,
     [](const Board& board, std::vector<Finding>& findings) {
       CheckBoardShows(board.read->record, board.settings, findings);
     }},
    {"the record's file system, with what lines on several machines need of it", true,
     [](const Board& board, std::vector<Finding>& findings) {
       if (std::optional<FileSystemHere> here = FileSystemOf(board.read->name))
         findings.push_back(FileSystemFinding("the record", *here, true));
     }},
    {"COMSPEC, when set, can be started: its program is one the system starts, and a script's "
     "interpreter is there",
     false,
     [](const Board&, std::vector<Finding>& findings) { findings.push_back(CheckInterpreter()); }},
    {"VELLAMORINTH_LOG, when set, names a file the runs can append to or make", false,
     [](const Board& board, std::vector<Finding>& findings) {
       const std::string& log = board.settings.log;
       if (log.empty()) return;
       if (std::optional<std::string> problem = host::LogProblem(log)) {
         findings.push_back(Warning("the log " + VisibleHost(log) + " cannot be written (" +
                                        *problem + "): the runs log nothing",
                                    "make its directory, or let the board's user write there"));
       } else {
         findings.push_back(Ok("the runs can append to the log " + VisibleHost(log)));
       }
     }},
    {"no text fills its whole field, as a cut one does; the bottom lines hold nothing a "
     "caller's terminal acts on",
     true,
     [](const Board& board, std::vector<Finding>& findings) {
       CheckFields(board.read->record, findings);
     }},
    {"the drop file, when one is set, names a caller, and whether a run would count the call",
     false,
     [](const Board& board, std::vector<Finding>& findings) {
       CheckCaller(board.settings, board.read ? &board.read->record : nullptr, findings);
     }},
    {"every board setting is known and valid", false,
     [](const Board& board, std::vector<Finding>& findings) {
       std::vector<std::string> problems = host::SettingProblems(board.settings);
       for (const std::string& problem : problems)
         findings.push_back(Warning(VisibleHost(problem)));
       if (problems.empty())
         findings.push_back(Ok("every board setting in the environment and in " +
                               std::string(host::kBoardSettingsFile) + " is known and valid"));
     }},
};

}  // namespace

std::vector<Finding> CheckBoard(const host::BoardSettings& settings) {
  std::vector<Finding> findings;
  std::optional<RecordRead> read;
  std::optional<Finding> unreadable;
  try {
    read = ReadRecordFile();
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::kFileNotFound) {
      unreadable = Problem(VisibleHost(failure.problem()), VisibleHost(failure.advice()));
    } else {
      unreadable = Problem(VisibleHost(failure.what()),
                           "the counted runs open and lock the record the same way");
    }
  }
  const Board board{settings, read ? &*read : nullptr, unreadable};
  for (const Check& check : kChecks) {
    if (!check.needs_record || read) check.run(board, findings);
  }
  return findings;
}

std::string CheckedInWords() {
  std::string words;
  for (const Check& check : kChecks) words += (words.empty() ? "" : "; ") + std::string(check.says);
  return words;
}

std::string FindingsText(const std::vector<Finding>& findings, bool colour) {
  std::string out;
  for (const Finding& finding : findings) {
    std::string_view prefix, sgr;
    switch (finding.level) {
      case Level::kOk:
        prefix = "ok:", sgr = "\x1b[32m";
        break;
      case Level::kWarning:
        prefix = "warning:", sgr = "\x1b[33m";
        break;
      case Level::kProblem:
        prefix = "problem:", sgr = "\x1b[1;31m";
        break;
    }
    out += colour ? std::string(sgr) + std::string(prefix) + "\x1b[0m" : std::string(prefix);
    out += " " + finding.what;
    if (!finding.advice.empty()) out += "; " + finding.advice;
    out += "\n";
  }
  return out;
}

std::string FindingsJson(const std::vector<Finding>& findings) {
  static constexpr std::string_view kLevels[] = {"ok", "warning", "problem"};
  std::string out = "[";
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& finding = findings[i];
    out += i == 0 ? "\n" : ",\n";
    out += "  {\"level\": " + Quoted(kLevels[static_cast<size_t>(finding.level)]) +
           ", \"what\": " + JsonHost(finding.what) +
           ", \"advice\": " + (finding.advice.empty() ? "null" : JsonHost(finding.advice)) + "}";
  }
  return out + (findings.empty() ? "]\n" : "\n]\n");
}

}  // namespace vella::sysop
