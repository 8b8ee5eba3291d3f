#include <algorithm>
#include <string>

#include "host/board_settings.h"
#include "host/display_format.h"
#include "record/config_record.h"
#include "sysop/catalogue.h"
#include "sysop/check.h"
#include "sysop/commands.h"

namespace vella::sysop {
namespace {

// Help texts are at most this wide.
constexpr size_t kHelpWidth = 77;

// Appends `words` to `text`, breaking a line at a blank where it would grow
// past kHelpWidth.
// A line broken there starts with `indent` blanks.
void Flow(std::string& text, std::string_view words, size_t indent = 0) {
  size_t column = text.size() - (text.rfind('\n') + 1);
  for (size_t start = 0; start < words.size();) {
    size_t end = std::min(words.find(' ', start), words.size());
    size_t length = end - start;
    if (start > 0) {
      bool fits = column + 1 + length <= kHelpWidth;
      text += fits ? std::string(" ") : "\n" + std::string(indent, ' ');
      column = fits ? column + 1 : indent;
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

}  // namespace

std::string Overview() {
  std::string text =
      "Usage: vellamorinth-sysop [--dir DIR] COMMAND [OPTIONS]\n"
      "\n"
      "The sysop's tool for Vellamorinth's record VELLA-M.dat: it reads the record\n"
      "under a shared lock and writes it only under the record's own lock, so it\n"
      "never disturbs a counted run on another line.\n"
      "\n"
      "Commands:\n";
  constexpr size_t kSummaryColumn = 25;
  for (const Command& command : Commands()) {
    std::string line = "  " + std::string(command.usage);
    line += line.size() < kSummaryColumn - 1 ? std::string(kSummaryColumn - line.size(), ' ')
                                             : "\n" + std::string(kSummaryColumn, ' ');
    text += line + std::string(command.summary) + "\n";
  }
  text += "\nSettings, for set, get and edit:\n  ";
  Flow(text, CatalogueNames(), 2);
  text +=
      "\n"
      "\n"
      "Options:\n"
      "  --dir DIR              the record in DIR, not in the working directory\n"
      "  --help                 this text\n"
      "  --version              the version\n"
      "\n"
      "Exit status: 0 all is well, 1 something is wrong, 2 usage error.\n"
      "Colour only to a terminal that has it, and not with NO_COLOR set; text in\n"
      "the terminal's character set, as the locale names it.\n";
  return text;
}

std::string HelpOf(const Command& command) {
  return "Usage: vellamorinth-sysop " + std::string(command.usage) + "\n\n" + command.help();
}

std::string ShowHelp() {
  std::string text =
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
  std::string text;
  Flow(text,
       "Changes single settings and keeps every other byte of the file, the bytes after "
       "the record too. Names: " +
           CatalogueNames() +
           ". Each change is printed as \"name: old -> new\", a value set as it was as "
           "\"name: value (unchanged)\"; --dry-run prints them and writes nothing. A missing "
           "record is said: \"created VELLA-M.dat\".");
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
       "name with a wildcard, an extension (the run adds the board's) or a blank; a name given "
       "twice. "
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
      "\n";
  std::string board;
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (setting.setting.empty()) continue;
    board += std::string(board.empty() ? "" : " and ") + std::string(setting.setting) + " (" +
             std::string(setting.takes) + ")";
  }
  Flow(text, board +
                 " are the board's, written to vellamorinth.conf beside the record. While the "
                 "winning screen is up they are refused, as the lucky call removes it under the "
                 "name it has then; --force sets them anyway. A bottom line that holds a byte "
                 "the board's format reads as a code (ESC in ansi, Ctrl-A in ctrl-a) is "
                 "refused.");
  text += "\n";
  return text;
}

std::string CheckHelp() {
  std::string text;
  Flow(text,
       "Goes through what the next counted run, the writing run and the removing run need, "
       "asking the runs' own rules: " +
           CheckedInWords() +
           ". One finding a line, starting with ok:, warning: or problem:, and what to do after "
           "a \"; \". A finding that stops some of the others (a record that cannot be read) is a "
           "problem too, and the rest go on. Changes nothing.");
  return text +
         "\n"
         "\n"
         "--json prints the findings as a JSON list of objects with the keys level\n"
         "(ok, warning or problem), what and advice (null when there is none).\n"
         "\n"
         "Exit status 1 when a problem is found (no record is one); warnings alone\n"
         "exit 0.\n";
}

std::string PreviewHelp() {
  return "Shows the winning screen the next writing run would write from the record,\n"
         "as a caller's terminal shows it, drawn as a counted run draws its screen:\n"
         "colour codes as the PC's colours, code page 437 in the terminal's character\n"
         "set, @CLS@ as a clear, cut to a window smaller than 80x25. To a pipe, a\n"
         "terminal without colour, or with NO_COLOR, plain text.\n"
         "Nothing is written to the display directory.\n"
         "\n"
         "--format F the screen in format F (" +
         host::DisplayFormatNames(", ") +
         "), not the board's\n"
         "--raw      the display file's exact bytes on standard output\n"
         "--png FILE the screen drawn as a picture (needs libansilove1 installed);\n"
         "           FILE - is standard output, and a relative FILE is taken from the\n"
         "           working directory, also with --dir\n";
}

std::string GetHelp() {
  return "Prints the value of each setting named (the names set takes), a line each,\n"
         "for scripts: a number, or a text as the runs use it, without the blanks and\n"
         "NUL bytes that pad it, in the terminal's characters (an empty line when it\n"
         "was never set); a board setting as the runs use it.\n";
}

std::string EditHelp() {
  return "Opens the settings, the record's and the board's, as \"name = value\" lines\n"
         "in an editor: $VISUAL, else $EDITOR, else vi, split at blanks into the\n"
         "program and its arguments and started directly (no shell) with the file's\n"
         "name after them. Once the editor ends, the values you changed are set as set\n"
         "sets them, all of them or none: when one is refused, nothing is written and\n"
         "the file is kept for another try (asked for on a terminal; its name is given\n"
         "otherwise, exit status 2). The record is not locked while you edit; the\n"
         "values you left alone stay as the runs leave them.\n";
}

std::string HelpHelp() { return "Prints the list of commands, or more about one of them.\n"; }

}  // namespace vella::sysop
