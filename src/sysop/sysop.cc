#include "sysop/sysop.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "console/console.h"
#include "host/board.h"
#include "host/board_settings.h"
#include "host/failure.h"
#include "host/letter_case.h"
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
    "  check                  say what the next runs will need, one finding a line\n"
    "  preview [--format F] [--raw | --png FILE]\n"
    "                         show the winning screen the next writing run writes\n"
    "  set [--force] NAME=VALUE...\n"
    "                         change settings, keeping every other byte\n"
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
      "VELLAMORINTH_DRIVE_X), whether it exists now, how many counted calls until\n"
      "the one that writes the winning screen, the six bottom lines, and the\n"
      "board's settings, each with where it came from (the environment, a line of\n"
      "vellamorinth.conf, the default). Code page 437 shows in the terminal's\n"
      "characters; control bytes show as control pictures (NUL as \xE2\x90\x80).\n"
      "\n"
      "--json prints one JSON object with the keys ";
  Flow(text, FieldNames(Any, [](const RecordField& field) {
               std::string key(field.json_key);
               if (field.count > 1) key += " (" + CountWord(field.count) + " strings)";
               return key;
             }) + ",");
  text +=
      "\n"
      "display_file_dos, display_file_path (null when it cannot be mapped),\n"
      "display_file_exists, calls_until_winning_screen, board_settings (by name:\n"
      "value, source, line, problem) and board_settings_problems. Texts are the\n"
      "stored characters, trailing blanks included.\n"
      "\n"
      "Exit status 1 when there is no record; nothing is created.\n";
  return text;
}

std::string SetHelp() {
  std::string text =
      "Usage: vellamorinth-sysop set [--force] NAME=VALUE...\n"
      "\n"
      "Changes single settings and keeps every other byte of the file, the bytes\n"
      "after the record too. Names: ";
  Flow(text, FieldNames(Any, [](const RecordField& field) {
               if (field.count == 1) return std::string(field.setting);
               return field.Setting(0) + " to " + field.Setting(field.count - 1);
             }) + ".");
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
  text += "\nTexts are cut to their field (";
  Flow(text, widths + ") with a warning; " +
                 FieldNames([](const RecordField& field) { return field.upper_case; },
                            [](const RecordField& field) { return field.Collective(); }) +
                 " have a to z upper-cased, as the menu stores them.");
  text +=
      " Numbers are whole numbers from -2147483648 to 2147483647.\n"
      "One bad argument and nothing is written (exit status 2). A missing record\n"
      "is created with zero bytes first, as the menu would.\n"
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
     "Usage: vellamorinth-sysop check\n"
     "\n"
     "Goes through what the next counted run, the writing run and the removing run\n"
     "need: the record can be read, written and locked; the lucky call is ahead of\n"
     "the count; the display file has a name and a path here (drive mapped); its\n"
     "directory exists and takes a new file (tried, then removed); COMSPEC, when\n"
     "set, can be started; no text fills its whole field, as a cut one does; the\n"
     "bottom lines hold nothing a caller's terminal acts on; every board setting\n"
     "is known and valid. One finding a line, starting with ok:, warning: or\n"
     "problem:. Changes nothing.\n"
     "\n"
     "Exit status 1 when a problem is found (or there is no record); warnings\n"
     "alone exit 0.\n"},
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
     "--png FILE the screen drawn as a picture (needs libansilove1 installed)\n"},
    {"set", nullptr, SetHelp},
};

std::string HelpText(const CommandHelp& help) { return help.made ? help.made() : help.text; }

// Where the companion's text goes: everything is made as UTF-8 and written
// in the terminal's charset, as a run writes its screen.
class Printer {
 public:
  explicit Printer(const host::TerminalProfile& profile)
      : charset_(profile.charset),
        colour_(isatty(STDOUT_FILENO) && !profile.monochrome),
        linux_console_(profile.family == host::TerminalFamily::kLinux) {}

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
    } else if (argument == "--force") {
      options.force = true;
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
  bool json = false, raw = false, png = false, format = false, force = false;
};

void AllowOnly(const Options& options, std::string_view command, Allowed allowed) {
  auto refuse = [&](bool given, std::string_view option) {
    if (given) throw UsageError(std::string(option) + " does not go with " + std::string(command));
  };
  refuse(options.json && !allowed.json, "--json");
  refuse(options.raw && !allowed.raw, "--raw");
  refuse(options.png.has_value() && !allowed.png, "--png");
  refuse(options.format.has_value() && !allowed.format, "--format");
  refuse(options.force && !allowed.force, "--force");
}

void NoArguments(const Options& options) {
  if (options.words.size() > 1)
    throw UsageError(options.words[0] + " takes no argument: " + VisibleHost(options.words[1]));
}

std::string RecordName() {
  std::string name = FindConfigFile().value_or(kConfigFileName);
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return name;
  return std::string(here) + "/" + name;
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
  if (info.exists && CallsUntilWinningScreen(record).screen_up) return info.path;
  return std::nullopt;
}

int Show(const Options& options, const Printer& print) {
  ConfigRecord record = ReadRecord();
  if (options.json) {
    print.Json(ShowJson(record));
  } else {
    print.Out(ShowText(record, RecordName()));
  }
  return 0;
}

int Check(const Printer& print) {
  ConfigRecord record = ReadRecord();
  std::vector<Finding> findings = CheckBoard(record, *FindConfigFile());
  bool colour = print.colour();
  bool problem = false;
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
        problem = true;
        break;
    }
    std::string line =
        colour ? std::string(sgr) + std::string(prefix) + "\x1b[0m" : std::string(prefix);
    print.Out(line + " " + finding.text + "\n");
  }
  return problem ? 1 : 0;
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
      throw UsageError("--format " + VisibleHost(*options.format) +
                       " names no display format (at, ansi, ctrl-a, plain)");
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
    WritePng(*ansilove, ScreenMemory(shown), *options.png);
  } else if (print.colour()) {
    std::fflush(stdout);
    ShowOnTerminal(shown);
  } else {
    print.Out(PreviewText(shown));
  }
  return 0;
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
                   std::string(FormatInfo(format).code_byte->name) + " at column " +
                   std::to_string(column + 1) + ", which the " +
                   std::string(host::DisplayFormatName(format)) +
                   " format reads as a code; nothing is written");
}

int Set(const Options& options, const Printer& print) {
  std::vector<std::string> fields;
  std::vector<std::pair<std::string_view, std::string>> board;  // variable, value
  host::BoardSettings next = host::Board();
  for (const std::string& argument : std::span(options.words).subspan(1)) {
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
  UpdateRecord([&](ConfigRecord& record) {
    // The lucky call removes the screen under the name the board has now.
    std::optional<std::string> up = options.force ? std::nullopt : WinningScreenUp(record);
    if (form_changes && up)
      throw UsageError("the winning screen " + VisibleHost(*up) +
                       " is up, and the lucky call removes it under that name; set the "
                       "display format after the lucky call, or give --force");
    ConfigRecord before = record;
    ApplyChanges(changes, record);
    if (record.HelloName != before.HelloName) {
      if (std::optional<std::string> problem = HelloNameProblem(record.HelloName.Text()))
        throw UsageError("hello-name: " + *problem);
    }
    // The lucky call would delete the file of the new name, and this one
    // would greet every later caller as the winner.
    if (up && DisplayFileName(record) != DisplayFileName(before))
      throw UsageError("the winning screen " + VisibleHost(*up) +
                       " is up; the lucky call removes it under its present name: change "
                       "display-dir or hello-name after that call, or remove it and use --force");
    for (size_t k = 0; k < kBottomLineCount; ++k) {
      if (form_changes || record.BottomLines[k] != before.BottomLines[k])
        RefuseCodeBytes(record, next.display_format, k);
    }
    for (const auto& [variable, value] : board) {
      bool format = variable == kBoardSettingNames[0].variable;
      WriteBoardSetting(host::kBoardSettingsFile, variable,
                        format ? host::DisplayFormatName(next.display_format) : value);
    }
  });
  return 0;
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
    NoArguments(options);
    return Show(options, print);
  }
  if (command == "check") {
    AllowOnly(options, command, {});
    NoArguments(options);
    return Check(print);
  }
  if (command == "preview") {
    AllowOnly(options, command, {.raw = true, .png = true, .format = true});
    NoArguments(options);
    return Preview(options, print);
  }
  AllowOnly(options, command, {.force = true});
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
