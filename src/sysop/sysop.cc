#include "sysop/sysop.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "console/console.h"
#include "host/board.h"
#include "host/board_settings.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/letter_case.h"
#include "host/place.h"
#include "host/process.h"
#include "host/replace_file.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "host/terminal_profile.h"
#include "host/unwind.h"
#include "record/config_file.h"
#include "record/config_record.h"
#include "screen/display_codes.h"
#include "screen/display_file.h"
#include "screen/winning_screen.h"
#include "sysop/board_file.h"
#include "sysop/png.h"
#include "sysop/preview.h"
#include "sysop/record_access.h"
#include "sysop/report.h"
#include "sysop/settings.h"
#include "sysop/usage_error.h"
#include "text/cp437.h"
#include "text/escape.h"

extern char** environ;

namespace vella::sysop {
namespace {

constexpr std::string_view kName = "vellamorinth-sysop";

constexpr std::string_view kUsage =
    "Usage: vellamorinth-sysop [--dir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "The sysop's tool for Vellamorinth's record VELLA-M.dat: it reads the record\n"
    "under a shared lock and writes it only under the record's own lock, so it\n"
    "never disturbs a counted run on another line.\n"
    "\n"
    "Commands:\n"
    "  show [--json]          print every setting and where the display file is\n"
    "  check [--json]         say what the next runs will need, one finding a line\n"
    "  preview [--format F] [--raw | --png FILE]\n"
    "                         show the winning screen the next writing run writes\n"
    "  set [--force] [--dry-run] NAME=VALUE...\n"
    "                         change settings, keeping every other byte\n"
    "  get NAME               print one setting's value\n"
    "  edit                   change the settings in an editor\n"
    "  help COMMAND           more about one command\n"
    "\n"
    "Options:\n"
    "  --dir DIR              the record in DIR, not in the working directory\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "Exit status: 0 all is well, 1 something is wrong, 2 usage error.\n"
    "Colour only to a terminal that has it, and not with NO_COLOR set; text in\n"
    "the terminal's character set, as the locale names it.\n";

// Help texts are at most this wide.
constexpr size_t kHelpWidth = 77;

// Appends `words` to `text`, breaking a line at a blank where it would grow
// past kHelpWidth.
void Flow(std::string& text, std::string_view words) {
  size_t column = text.size() - (text.rfind('\n') + 1);
  for (size_t start = 0; start < words.size();) {
    size_t end = std::min(words.find(' ', start), words.size());
    size_t length = end - start;
    if (start > 0) {
      bool fits = column + 1 + length <= kHelpWidth;
      text += fits ? ' ' : '\n';
      column = fits ? column + 1 : 0;
    }
    text += words.substr(start, length);
    column += length;
    start = end + 1;
  }
}

// The record's fields as a sentence names them together.
std::string FieldNames(bool (*wanted)(const RecordField&),
                       std::string (*name)(const RecordField&)) {
  std::string names;
  for (const RecordField& field : kRecordFields) {
    if (!wanted(field)) continue;
    if (!names.empty()) names += ", ";
    names += name(field);
  }
  return names;
}

bool Any(const RecordField&) { return true; }

std::string CountWord(size_t count) {
  static constexpr std::string_view kWords[] = {"two",   "three", "four", "five", "six",
                                                "seven", "eight", "nine", "ten"};
  return count >= 2 && count - 2 < std::size(kWords) ? std::string(kWords[count - 2])
                                                     : std::to_string(count);
}

std::string ShowHelp() {
  std::string text =
      "Usage: vellamorinth-sysop show [--json]\n"
      "\n"
      "Prints the board's and the sysop's names, the call count, the lucky call,\n"
      "the display directory and hello name as stored, the display file as its DOS\n"
      "name and as this machine's path (the mapping a counted run uses, with\n"
      "VELLAMORINTH_DRIVE_X), whether it exists now, where the count stands (how\n"
      "many calls until the one that writes the winning screen and until the lucky\n"
      "call), the six bottom lines, and the board's settings, each with where it\n"
      "came from (the environment, a line of vellamorinth.conf, the default). Texts\n"
      "are shown as the runs use them, without the blanks and NUL bytes that pad\n"
      "them; code page 437 in the terminal's characters, control bytes as control\n"
      "pictures (NUL as \xE2\x90\x80).\n"
      "\n";
  Flow(text, "--json prints one JSON object with the keys record_file, " +
                 FieldNames(Any,
                            [](const RecordField& field) {
                              std::string key(field.json_key);
                              if (field.count > 1)
                                key += " (" + CountWord(field.count) + " strings)";
                              return key;
                            }) +
                 ", display_file_dos, display_file_path (null when it cannot be mapped, and "
                 "display_file_problem says why), display_file_exists, state (counting, "
                 "screen_due: the next call writes the winning screen, screen_up, or "
                 "lucky_call_passed), calls_until_winning_screen and calls_until_lucky_call "
                 "(null where they do not apply), board_settings (by name: value, source, "
                 "line, problem) and board_settings_problems. A text is null when it was never "
                 "set (zero bytes).");
  text += "\n\nExit status 1 when there is no record; nothing is created.\n";
  return text;
}

std::string SetHelp() {
  std::string text = "Usage: vellamorinth-sysop set [--force] [--dry-run] NAME=VALUE...\n\n";
  Flow(text,
       "Changes single settings and keeps every other byte of the file, the bytes after "
       "the record too. Names: " +
           FieldNames(Any,
                      [](const RecordField& field) {
                        if (field.count == 1) return std::string(field.setting);
                        return field.Setting(0) + " to " + field.Setting(field.count - 1);
                      }) +
           ". Each change is printed as \"name: old -> new\"; --dry-run prints them and "
           "writes nothing.");
  // The width most texts share, and the others by name.
  size_t common = 0, most = 0;
  for (const RecordField& field : kRecordFields) {
    size_t same = 0;
    for (const RecordField& other : kRecordFields)
      same += other.kind == FieldKind::kText && other.width == field.width;
    if (field.kind == FieldKind::kText && same > most) common = field.width, most = same;
  }
  std::string widths = std::to_string(common) + " characters";
  for (const RecordField& field : kRecordFields) {
    if (field.kind != FieldKind::kText || field.width == common) continue;
    widths += ", " + std::to_string(field.width) + " for " +
              (field.count > 1 ? "a " + std::string(field.subject) : std::string(field.setting));
  }
  text += "\n\n";
  Flow(text, "Texts are taken as UTF-8 and stored in code page 437, in fields of " + widths +
                 "; a longer text is cut with a warning, but one for " +
                 FieldNames([](const RecordField& field) { return field.names_file; },
                            [](const RecordField& field) { return std::string(field.setting); }) +
                 ", which make the display file's name, is refused, as an empty one is. The " +
                 FieldNames([](const RecordField& field) { return field.upper_case; },
                            [](const RecordField& field) { return field.Collective(); }) +
                 " have a to z upper-cased, as the menu stores them.");
  text += "\n\n";
  Flow(text,
       "Refused as well: a control character, or a character that code page 437 keeps as a "
       "control byte (\xE2\x98\xBA is byte 1), which a caller's terminal acts on; a hello "
       "name with a wildcard, an extension (the run adds .BBS) or a blank; a name given twice. "
       "A refusal writes nothing (exit status 2).");
  text += "\n\n";
  Flow(text,
       "Numbers are whole numbers from -2147483648 to 2147483647; lucky-call=+N sets the lucky "
       "call N calls after the count, the way to start the next cycle. A lucky call not ahead "
       "of the count is set with a warning: no caller wins until the count wraps. A missing "
       "record is created with zero bytes first, as the menu would.");
  text +=
      "\n"
      "\n"
      "While a winning screen is up, display-dir and hello-name are refused (exit\n"
      "status 2): the lucky call would remove a file of the new name and leave the\n"
      "screen. --force changes them all the same.\n"
      "\n"
      "display-format (at, ansi, ctrl-a or plain) and display-extension (three\n"
      "letters or digits) are the board's, written to vellamorinth.conf beside\n"
      "the record. While the winning screen is up they are refused, as the lucky\n"
      "call removes it under the name it has then; --force sets them anyway. A\n"
      "bottom line that holds a byte the board's format reads as a code (ESC in\n"
      "ansi, Ctrl-A in ctrl-a) is refused.\n";
  return text;
}

struct CommandHelp {
  std::string_view name;
  const char* text;                 // as it stands, or
  std::string (*made)() = nullptr;  // made from the record's fields
};

constexpr CommandHelp kCommandHelp[] = {
    {"show", nullptr, ShowHelp},
    {"check",
     "Usage: vellamorinth-sysop check [--json]\n"
     "\n"
     "Goes through what the next counted run, the writing run and the removing run\n"
     "need, asking the runs' own rules: the record can be read, written and locked,\n"
     "and is whole (496 bytes); one file of its name here; the lucky call is ahead\n"
     "of the count; the display file has a name and a path here (drive mapped);\n"
     "its directory exists and takes a new file (tried, then removed); nothing\n"
     "stands at its name that the writing run refuses (a link, a directory); the\n"
     "winning screen is there while the count says it is up; COMSPEC, when set,\n"
     "can be started; no text fills its whole field, as a cut one does; the bottom\n"
     "lines hold nothing a caller's terminal acts on; every board setting is known\n"
     "and valid. One finding a line, starting with ok:, warning: or problem:, and\n"
     "what to do after a \"; \". A finding that stops some of the others (a record\n"
     "that cannot be read) is a problem too, and the rest go on. Changes nothing.\n"
     "\n"
     "--json prints the findings as a JSON list of objects with the keys level\n"
     "(ok, warning or problem), what and advice (null when there is none).\n"
     "\n"
     "Exit status 1 when a problem is found (no record is one); warnings alone\n"
     "exit 0.\n"},
    {"preview",
     "Usage: vellamorinth-sysop preview [--format F] [--raw | --png FILE]\n"
     "\n"
     "Shows the winning screen the next writing run would write from the record,\n"
     "as a caller's terminal shows it, drawn as a counted run draws its screen:\n"
     "colour codes as the PC's colours, code page 437 in the terminal's character\n"
     "set, @CLS@ as a clear, cut to a window smaller than 80x25. To a pipe, a\n"
     "terminal without colour, or with NO_COLOR, plain text.\n"
     "Nothing is written to the display directory.\n"
     "\n"
     "--format F the screen in format F (at, ansi, ctrl-a, plain), not the board's\n"
     "--raw      the display file's exact bytes on standard output\n"
     "--png FILE the screen drawn as a picture (needs libansilove1 installed);\n"
     "           FILE - is standard output, and a relative FILE is taken from the\n"
     "           working directory, also with --dir\n"},
    {"set", nullptr, SetHelp},
    {"get",
     "Usage: vellamorinth-sysop get NAME\n"
     "\n"
     "Prints the value of one setting (a name set takes) and a line end, for\n"
     "scripts: a number, or a text as the runs use it, without the blanks and NUL\n"
     "bytes that pad it, in the terminal's characters (an empty line when it was\n"
     "never set).\n"},
    {"edit",
     "Usage: vellamorinth-sysop edit\n"
     "\n"
     "Opens the settings as \"name = value\" lines in an editor: $VISUAL, else\n"
     "$EDITOR, else vi, split at blanks into the program and its arguments and\n"
     "started directly (no shell) with the file's name after them. Once the editor\n"
     "ends, the values you changed are set as set sets them, all of them or none:\n"
     "when one is refused, nothing is written and the file is kept for another try\n"
     "(asked for on a terminal; its name is given otherwise, exit status 2). The\n"
     "record is not locked while you edit; the values you left alone stay as the\n"
     "runs leave them.\n"},
    {"help",
     "Usage: vellamorinth-sysop help [COMMAND]\n"
     "\n"
     "Prints the list of commands, or more about one of them.\n"},
};

std::string HelpText(const CommandHelp& help) { return help.made ? help.made() : help.text; }

// Where the companion's text goes: everything is made as UTF-8 and written
// in the terminal's charset, as a run writes its screen.
class Printer {
 public:
  explicit Printer(const host::TerminalProfile& profile)
      : charset_(profile.charset),
        colour_(isatty(STDOUT_FILENO) && !profile.monochrome),
        linux_console_(host::FamilyRow(profile.family).colours == host::ColourForm::kBoldIsBright) {
  }

  void Out(std::string_view utf8) const { Bytes(Utf8InCharset(utf8, charset_)); }
  void Json(std::string_view json) const {
    Bytes(charset_ == Charset::kUtf8 ? std::string(json) : AsciiJson(json));
  }
  // Exactly these bytes, whatever the terminal.
  void Bytes(std::string_view bytes) const { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
  void Say(std::string_view message) const {
    // Messages carry names from the record and the file system.
    std::string line =
        Utf8InCharset(std::string(kName) + ": " + VisibleHost(message) + "\n", charset_);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  // Colour only to a terminal that shows it, and not with NO_COLOR.
  bool colour() const { return colour_; }
  bool linux_console() const { return linux_console_; }

 private:
  Charset charset_;
  bool colour_;
  bool linux_console_;
};

struct Options {
  std::optional<std::string> directory;
  bool help = false;
  bool version = false;
  bool json = false;
  bool raw = false;
  bool dry_run = false;
  bool force = false;
  std::optional<std::string> png;
  std::optional<std::string> format;
  std::vector<std::string> words;  // the command and its arguments
};

Options ParseOptions(std::span<const std::string> arguments) {
  Options options;
  bool options_end = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](std::string_view option) {
      if (i + 1 >= arguments.size()) throw UsageError(std::string(option) + " needs a value");
      return arguments[++i];
    };
    if (options_end || argument.empty() || argument[0] != '-') {
      options.words.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--raw") {
      options.raw = true;
    } else if (argument == "--dry-run") {
      options.dry_run = true;
    } else if (argument == "--dir") {
      options.directory = value("--dir");
    } else if (argument.starts_with("--dir=")) {
      options.directory = argument.substr(6);
    } else if (argument == "--force") {
      options.force = true;
    } else if (argument == "--format") {
      options.format = value("--format");
    } else if (argument.starts_with("--format=")) {
      options.format = argument.substr(9);
    } else if (argument == "--png") {
      options.png = value("--png");
    } else if (argument.starts_with("--png=")) {
      options.png = argument.substr(6);
    } else {
      throw UsageError("unknown option " + VisibleHost(argument));
    }
  }
  return options;
}

const CommandHelp* FindHelp(std::string_view command) {
  for (const CommandHelp& help : kCommandHelp) {
    if (help.name == command) return &help;
  }
  return nullptr;
}

// Options that belong to other commands are a mistake, not something to ignore.
struct Allowed {
  bool json = false, raw = false, png = false, format = false, force = false, dry_run = false;
};

void AllowOnly(const Options& options, std::string_view command, Allowed allowed) {
  auto refuse = [&](bool given, std::string_view option) {
    if (given) throw UsageError(std::string(option) + " does not go with " + std::string(command));
  };
  refuse(options.json && !allowed.json, "--json");
  refuse(options.raw && !allowed.raw, "--raw");
  refuse(options.png.has_value() && !allowed.png, "--png");
  refuse(options.dry_run && !allowed.dry_run, "--dry-run");
  refuse(options.format.has_value() && !allowed.format, "--format");
  refuse(options.force && !allowed.force, "--force");
}

void Arguments(const Options& options, size_t count) {
  if (options.words.size() > count + 1)
    throw UsageError(options.words[0] + " takes " +
                     (count == 0 ? std::string("no argument") : std::to_string(count)) + ": " +
                     VisibleHost(options.words[count + 1]));
  if (options.words.size() < count + 1)
    throw UsageError(options.words[0] + " needs " + std::to_string(count) + " argument");
}

std::string InWorkingDirectory(const std::string& name) {
  if (name.starts_with('/')) return name;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return name;
  return host::JoinPath(here, name);
}

// The display file as this machine finds it (letter case aside, as DOS
// names are); none when the record gives it no name here.
std::optional<std::string> DisplayFileName(const ConfigRecord& record) {
  return LocateDisplayFile(record).path;
}

// The winning screen a writing run left up for `record`, by its path here.
std::optional<std::string> WinningScreenUp(const ConfigRecord& record) {
  if (std::optional<host::Place> place = WinningScreenLeftUp(record)) return place->Joined();
  // Its bytes may have changed since (a bottom line set): the count says it is up.
  DisplayFileInfo info = LocateDisplayFile(record);
  if (info.exists && CycleOf(record).state == CycleState::kScreenUp) return info.path;
  return std::nullopt;
}

int Show(const Options& options, const Printer& print) {
  RecordRead read = ReadRecordFile();
  std::string record_file = InWorkingDirectory(read.name);
  if (options.json) {
    print.Json(ShowJson(read.record, record_file));
  } else {
    print.Out(ShowText(read.record, record_file));
  }
  return 0;
}

int Check(const Options& options, const Printer& print) {
  std::vector<Finding> findings = CheckBoard();
  if (options.json) {
    print.Json(FindingsJson(findings));
  } else {
    print.Out(FindingsText(findings, print.colour()));
  }
  for (const Finding& finding : findings) {
    if (finding.level == Level::kProblem) return 1;
  }
  return 0;
}

// Drawn as every run draws its screen, on a terminal that shows colour:
// clipped to a smaller window, painted where the terminal would show its own
// background.
void ShowOnTerminal(const DisplayTokens& tokens) {
  host::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  Console console(terminal);
  ConsoleScope scope(console);
  DrawDisplayTokens(tokens);
  console.Finish();
  terminal.Write("\x1b[0m");  // the shell's prompt in the terminal's own colours again
}

int Preview(const Options& options, const Printer& print) {
  if (options.raw && options.png) throw UsageError("--raw and --png do not go together");
  DisplayFormat format = host::Board().display_format;
  if (options.format) {
    std::optional<DisplayFormat> named = host::DisplayFormatNamed(*options.format);
    if (!named)
      throw UsageError("--format " + VisibleHost(*options.format) + " names no display format (" +
                       host::DisplayFormatNames(", ") + ")");
    format = *named;
  }
  // Before the record is read: without the library nothing else matters.
  std::optional<Ansilove> ansilove;
  if (options.png) ansilove.emplace(Ansilove::Load());
  ConfigRecord record = ReadRecord();
  DisplayTokens shown = AsCallerSees(WinningScreenTokens(record), format);
  if (options.raw) {
    print.Bytes(WinningScreenBytes(record, format));
  } else if (options.png) {
    std::string png = DrawPng(*ansilove, ScreenMemory(shown));
    if (*options.png == "-") {
      print.Bytes(png);
    } else {
      host::ReplaceFile({.path = *options.png}, png, "the picture");
    }
  } else if (print.colour()) {
    std::fflush(stdout);
    ShowOnTerminal(shown);
  } else {
    print.Out(PreviewText(shown));
  }
  return 0;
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
  } else {
    UpdateRecord(change);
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

// The board settings `set` takes besides the record's fields, by the names
// of their variables.
struct BoardSettingName {
  std::string_view name;
  std::string_view variable;
};
constexpr BoardSettingName kBoardSettingNames[] = {
    {"display-format", "VELLAMORINTH_DISPLAY_FORMAT"},
    {"display-extension", "VELLAMORINTH_DISPLAY_EXTENSION"},
};

// A value for the board setting `variable`, parsed by its own rules into
// `settings`; a refused one is a usage error.
void ParseBoardSetting(std::string_view variable, const std::string& value,
                       host::BoardSettings& settings) {
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (setting.name != variable) continue;
    if (std::optional<std::string> problem = setting.parse(value, '\0', settings))
      throw UsageError(std::string(variable) + "=" + VisibleHost(value) + ": " + *problem);
    return;
  }
  Fail("no board setting " + std::string(variable));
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
                 const Printer& print) {
  std::vector<std::string> fields;
  std::vector<std::pair<std::string_view, std::string>> board;  // variable, value
  host::BoardSettings next = host::Board();
  for (const std::string& argument : arguments) {
    const BoardSettingName* setting = nullptr;
    for (const BoardSettingName& s : kBoardSettingNames) {
      if (argument.starts_with(std::string(s.name) + "=")) setting = &s;
    }
    if (setting == nullptr) {
      fields.push_back(argument);
      continue;
    }
    std::string value = argument.substr(setting->name.size() + 1);
    ParseBoardSetting(setting->variable, value, next);
    board.emplace_back(setting->variable, value);
  }
  std::vector<std::string> warnings;
  std::vector<Change> changes;
  if (!fields.empty() || board.empty()) changes = ParseSettings(fields, warnings);
  const host::BoardSettings& now = host::Board();
  bool form_changes =
      next.display_format != now.display_format ||
      !host::EqualsIgnoringCase(host::DisplayExtension(next), host::DisplayExtension(now));
  for (const auto& [variable, value] : board) {
    for (const host::GivenSetting& given : now.given) {
      if (given.name == variable && given.source.kind == host::SettingSource::kEnvironment)
        warnings.push_back(std::string(variable) + " is set in this environment, and wins over " +
                           host::kBoardSettingsFile);
    }
  }
  for (const std::string& warning : warnings) print.Say("warning: " + warning);
  StoreChanges(
      changes, dry_run, print,
      [&](const ConfigRecord& before, const ConfigRecord& record, std::vector<std::string>& lines) {
        // The lucky call removes the screen under the name the board has now.
        std::optional<std::string> up = force ? std::nullopt : WinningScreenUp(before);
        if (form_changes && up)
          throw UsageError("the winning screen " + VisibleHost(*up) +
                           " is up, and the lucky call removes it under that name; set the "
                           "display format after the lucky call, or give --force");
        // The lucky call would delete the file of the new name, and this one
        // would greet every later caller as the winner.
        if (up && DisplayFileName(record) != DisplayFileName(before))
          throw UsageError("the winning screen " + VisibleHost(*up) +
                           " is up; the lucky call removes it under its present name: change "
                           "display-dir or hello-name after that call, or remove it and use "
                           "--force");
        for (size_t k = 0; k < kBottomLineCount; ++k) {
          if (form_changes || record.BottomLines[k] != before.BottomLines[k])
            RefuseCodeBytes(record, next.display_format, k);
        }
        for (const auto& [variable, value] : board) {
          bool format = variable == kBoardSettingNames[0].variable;
          std::string old = format ? std::string(host::DisplayFormatName(now.display_format))
                                   : host::DisplayExtension(now);
          std::string stored =
              format ? std::string(host::DisplayFormatName(next.display_format)) : value;
          lines.push_back(
              std::string(format ? kBoardSettingNames[0].name : kBoardSettingNames[1].name) + ": " +
              old + " -> " + stored);
          if (!dry_run) WriteBoardSetting(host::kBoardSettingsFile, variable, stored);
        }
      });
}

int Set(const Options& options, const Printer& print) {
  SetSettings(std::span(options.words).subspan(1), options.dry_run, options.force, print);
  return 0;
}

int Get(const Options& options, const Printer& print) {
  Arguments(options, 1);
  std::optional<Setting> setting = FindSetting(options.words[1]);
  if (!setting) throw UsageError("no setting is named " + VisibleHost(options.words[1]));
  print.Out(SettingValue(ReadRecord(), *setting) + "\n");
  return 0;
}

// The editor a sysop chose, as crontab -e finds it: its program and the
// arguments before the file's name.
std::vector<std::string> EditorCommand() {
  const char* chosen = std::getenv("VISUAL");
  if (chosen == nullptr || *chosen == '\0') chosen = std::getenv("EDITOR");
  if (chosen == nullptr || *chosen == '\0') chosen = "vi";
  std::vector<std::string> words;
  std::string_view text = chosen;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find_first_of(" \t", start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (words.empty()) words.emplace_back("vi");
  return words;
}

void RunEditor(const std::string& file) {
  std::vector<std::string> words = EditorCommand();
  std::optional<std::string> path = host::FindProgram(words[0]);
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

int Edit(const Options& options, const Printer& print) {
  Arguments(options, 0);
  std::string offered = EditText(RecordOrZeros());
  const char* directory = std::getenv("TMPDIR");
  std::string name = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
                     "/vellamorinth-settings-XXXXXX";
  host::File file(mkstemp(name.data()), name);
  if (!file.is_open()) FailAt("cannot create the settings file", name, errno);
  struct Remove {
    std::string name;
    bool keep = false;
    ~Remove() {
      if (!keep) unlink(name.c_str());
    }
  } remove{name};
  file.WriteAt(std::span(reinterpret_cast<const uint8_t*>(offered.data()), offered.size()), 0,
               "the settings file");
  file.SyncAndClose("the settings file");
  for (;;) {
    RunEditor(name);
    try {
      std::vector<std::string> arguments =
          EditedSettings(offered, host::OpenRegularFile(name, O_RDONLY, 0, "the edited settings")
                                      .ReadAll("the edited settings"));
      if (arguments.empty()) {
        print.Say("no setting changed");
        return 0;
      }
      SetSettings(arguments, false, false, print);
      return 0;
    } catch (const UsageError& error) {
      print.Say(std::string(error.what()) + "; nothing changed");
      if (AskAgain(print)) continue;
      remove.keep = true;
      throw UsageError("your edit is kept in " + name);
    }
  }
}

int Help(const Options& options, const Printer& print) {
  if (options.words.size() < 2) {
    print.Out(kUsage);
    return 0;
  }
  if (options.words.size() > 2) throw UsageError("help takes one command");
  const CommandHelp* help = FindHelp(options.words[1]);
  if (help == nullptr) throw UsageError("no command is named " + VisibleHost(options.words[1]));
  print.Out(HelpText(*help));
  return 0;
}

int Dispatch(const Options& options, std::string_view version, Printer& print) {
  if (options.version) {
    print.Out(std::string(kName) + " " + std::string(version) + "\n");
    return 0;
  }
  if (options.help) {
    const CommandHelp* help = options.words.empty() ? nullptr : FindHelp(options.words[0]);
    print.Out(help != nullptr ? HelpText(*help) : std::string(kUsage));
    return 0;
  }
  if (options.words.empty()) throw UsageError("no command given");
  const std::string& command = options.words[0];
  if (command == "help") {
    AllowOnly(options, command, {});
    return Help(options, print);
  }
  if (FindHelp(command) == nullptr) throw UsageError("no command is named " + VisibleHost(command));
  // A picture's name is the sysop's, typed where the command was.
  Options resolved = options;
  if (resolved.png && *resolved.png != "-") resolved.png = InWorkingDirectory(*resolved.png);
  if (options.directory && chdir(options.directory->c_str()) != 0)
    FailAt("cannot use the directory", *options.directory, errno);
  if (options.directory) {
    // The record's directory holds the board's settings file, and one of
    // them is the terminal's charset.
    host::UseBoardSettings(host::ReadBoardSettings(environ, ""));
    print = Printer(host::DescribeTerminal(environ, host::Board().charset));
  }
  if (command == "show") {
    AllowOnly(options, command, {.json = true});
    Arguments(options, 0);
    return Show(options, print);
  }
  if (command == "check") {
    AllowOnly(options, command, {.json = true});
    Arguments(options, 0);
    return Check(options, print);
  }
  if (command == "preview") {
    AllowOnly(options, command, {.raw = true, .png = true, .format = true});
    Arguments(options, 0);
    return Preview(resolved, print);
  }
  if (command == "get") {
    AllowOnly(options, command, {});
    return Get(options, print);
  }
  if (command == "edit") {
    AllowOnly(options, command, {});
    return Edit(options, print);
  }
  AllowOnly(options, command, {.force = true, .dry_run = true});
  return Set(options, print);
}

}  // namespace

int RunSysop(std::span<const std::string> arguments, std::string_view version) {
  // The working directory's settings; --dir reads those of its own.
  host::LoadBoardSettings(environ);
  Printer print(host::DescribeTerminal(environ, host::Board().charset));
  int status;
  try {
    status = Dispatch(ParseOptions(arguments), version, print);
  } catch (const UsageError& error) {
    print.Say(error.what());
    print.Say("see vellamorinth-sysop --help");
    status = 2;
  } catch (const Failure& failure) {
    print.Say(failure.what());
    status = 1;
  } catch (const std::exception& error) {
    print.Say(error.what());
    status = 1;
  } catch (const Unwind&) {
    status = 1;  // a termination: said below
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    print.Say(std::string("cannot write the output: ") + std::strerror(errno));
    status = 1;
  }
  // Also one that came once the wait it ended was over.
  if (int signal = host::PendingTermination(); signal != 0) {
    print.Say(std::string("ended by signal ") + std::to_string(signal) + " (" + strsignal(signal) +
              ")");
    return 128 + signal;
  }
  return status;
}

}  // namespace vella::sysop
