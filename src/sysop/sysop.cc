#include "sysop/sysop.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "host/failure.h"
#include "host/signals.h"
#include "host/terminal_profile.h"
#include "host/unwind.h"
#include "record/config_file.h"
#include "record/config_record.h"
#include "screen/winning_screen.h"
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
    "  preview [--raw | --png FILE]\n"
    "                         show the winning screen the next writing run writes\n"
    "  set NAME=VALUE...      change settings, keeping every other byte\n"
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

struct CommandHelp {
  std::string_view name;
  std::string_view text;
};

constexpr CommandHelp kCommandHelp[] = {
    {"show",
     "Usage: vellamorinth-sysop show [--json]\n"
     "\n"
     "Prints the board's and the sysop's names, the call count, the lucky call,\n"
     "the display directory and hello name as stored, the display file as its DOS\n"
     "name and as this machine's path (the mapping a counted run uses, with\n"
     "VELLAMORINTH_DRIVE_X), whether it exists now, how many counted calls until\n"
     "the one that writes the winning screen, and the six bottom lines. Code page\n"
     "437 shows in the terminal's characters; control bytes show as control\n"
     "pictures (NUL as \xE2\x90\x80).\n"
     "\n"
     "--json prints one JSON object with the keys bbs_name, sysop_name,\n"
     "total_calls, lucky_call, display_dir, hello_name, bottom_lines (six strings),\n"
     "display_file_dos, display_file_path (null when it cannot be mapped),\n"
     "display_file_exists and calls_until_winning_screen. Texts are the stored\n"
     "characters, trailing blanks included.\n"
     "\n"
     "Exit status 1 when there is no record; nothing is created.\n"},
    {"check",
     "Usage: vellamorinth-sysop check\n"
     "\n"
     "Goes through what the next counted run, the writing run and the removing run\n"
     "need: the record can be read, written and locked; the lucky call is ahead of\n"
     "the count; the display file has a name and a path here (drive mapped); its\n"
     "directory exists and takes a new file (tried, then removed); COMSPEC, when\n"
     "set, can be started; no text fills its whole field, as a cut one does; the\n"
     "bottom lines hold nothing a caller's terminal acts on. One finding a line,\n"
     "starting with ok:, warning: or problem:. Changes nothing.\n"
     "\n"
     "Exit status 1 when a problem is found (or there is no record); warnings\n"
     "alone exit 0.\n"},
    {"preview",
     "Usage: vellamorinth-sysop preview [--raw | --png FILE]\n"
     "\n"
     "Shows the winning screen the next writing run would write from the record,\n"
     "as a caller's terminal shows it: colour codes as the PC's colours, code page\n"
     "437 in the terminal's characters, @CLS@ as a clear. To a pipe, a terminal\n"
     "without colour, or with NO_COLOR, plain text.\n"
     "Nothing is written to the display directory.\n"
     "\n"
     "--raw      the display file's exact bytes on standard output\n"
     "--png FILE the screen drawn as a picture (needs libansilove1 installed)\n"},
    {"set",
     "Usage: vellamorinth-sysop set NAME=VALUE...\n"
     "\n"
     "Changes single settings and keeps every other byte of the file, the bytes\n"
     "after the record too. Names: bbs-name, sysop-name, total-calls, lucky-call,\n"
     "display-dir, hello-name, bottom-line-1 to bottom-line-6.\n"
     "Texts are cut to their field (40 characters, 8 for hello-name, 60 for a\n"
     "bottom line) with a warning; bottom lines have a to z upper-cased, as the\n"
     "menu stores them. Numbers are whole numbers from -2147483648 to 2147483647.\n"
     "One bad argument and nothing is written (exit status 2). A missing record\n"
     "is created with zero bytes first, as the menu would.\n"},
};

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
  std::optional<std::string> png;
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
    } else if (argument == "--dir") {
      options.directory = value("--dir");
    } else if (argument.starts_with("--dir=")) {
      options.directory = argument.substr(6);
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
void AllowOnly(const Options& options, std::string_view command, bool json, bool raw, bool png) {
  auto refuse = [&](bool given, std::string_view option) {
    if (given) throw UsageError(std::string(option) + " does not go with " + std::string(command));
  };
  refuse(options.json && !json, "--json");
  refuse(options.raw && !raw, "--raw");
  refuse(options.png.has_value() && !png, "--png");
}

void NoArguments(const Options& options) {
  if (options.words.size() > 1)
    throw UsageError(options.words[0] + " takes no argument: " + VisibleHost(options.words[1]));
}

std::string RecordName() {
  std::string name = FindRecordFile().value_or(kConfigFileName);
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return name;
  return std::string(here) + "/" + name;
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
  std::vector<Finding> findings = CheckBoard(record, *FindRecordFile());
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

int Preview(const Options& options, const Printer& print) {
  if (options.raw && options.png) throw UsageError("--raw and --png do not go together");
  // Before the record is read: without the library nothing else matters.
  std::optional<Ansilove> ansilove;
  if (options.png) ansilove.emplace(Ansilove::Load());
  std::string bytes = WinningScreenBytes(ReadRecord());
  if (options.raw) {
    print.Bytes(bytes);
  } else if (options.png) {
    WritePng(*ansilove, PcboardForm(bytes), *options.png);
  } else {
    print.Out(PreviewText(bytes, print.colour(), print.linux_console()));
  }
  return 0;
}

int Set(const Options& options, const Printer& print) {
  std::vector<std::string> warnings;
  std::vector<Change> changes = ParseSettings(std::span(options.words).subspan(1), warnings);
  for (const std::string& warning : warnings) print.Say("warning: " + warning);
  UpdateRecord([&](ConfigRecord& record) { ApplyChanges(changes, record); });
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
  print.Out(help->text);
  return 0;
}

int Dispatch(const Options& options, std::string_view version, const Printer& print) {
  if (options.version) {
    print.Out(std::string(kName) + " " + std::string(version) + "\n");
    return 0;
  }
  if (options.help) {
    const CommandHelp* help = options.words.empty() ? nullptr : FindHelp(options.words[0]);
    print.Out(help != nullptr ? help->text : kUsage);
    return 0;
  }
  if (options.words.empty()) throw UsageError("no command given");
  const std::string& command = options.words[0];
  if (command == "help") {
    AllowOnly(options, command, false, false, false);
    return Help(options, print);
  }
  if (FindHelp(command) == nullptr) throw UsageError("no command is named " + VisibleHost(command));
  if (options.directory && chdir(options.directory->c_str()) != 0)
    FailAt("cannot use the directory", *options.directory, errno);
  if (command == "show") {
    AllowOnly(options, command, true, false, false);
    NoArguments(options);
    return Show(options, print);
  }
  if (command == "check") {
    AllowOnly(options, command, false, false, false);
    NoArguments(options);
    return Check(print);
  }
  if (command == "preview") {
    AllowOnly(options, command, false, true, true);
    NoArguments(options);
    return Preview(options, print);
  }
  AllowOnly(options, command, false, false, false);
  return Set(options, print);
}

}  // namespace

int RunSysop(std::span<const std::string> arguments, std::string_view version) {
  const Printer print(host::DescribeTerminal(environ));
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
  CloseAllFiles();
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
