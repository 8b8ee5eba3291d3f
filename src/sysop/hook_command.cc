// hook: how to put the run into the board's logon sequence, after the
// screen is shown, and a wrapper that hands the node's drop file on.
#include <string>
#include <string_view>

#include "host/board_family.h"
#include "record/config_file.h"
#include "sysop/commands.h"
#include "text/escape.h"
#include "text/word_list.h"

namespace vella::sysop {
namespace {

// `text` as one word of the shell, whatever it holds.
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `text` after `first` ("  2. "), in lines of at most 78 columns, the
// later ones indented as far as the first's text.
std::string Step(std::string_view first, std::string_view text) {
  constexpr size_t kColumns = 78;
  std::string out(first), indent(first.size(), ' ');
  size_t column = first.size();
  bool line_start = true;
  while (!text.empty()) {
    size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (!line_start && column + 1 + word.size() > kColumns) {
      out += "\n" + indent;
      column = indent.size();
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_start = false;
  }
  return out + "\n";
}

bool HasSetting(std::string_view name) {
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (setting.name == name) return true;
  }
  return false;
}

}  // namespace

std::string HookHelp() {
  return "Prints, for the board VELLAMORINTH_BOARD names, where its display directory\n"
         "is, the hello name to pick, the display format, which VELLAMORINTH_SHOW suits\n"
         "it, the screens never to use, the steps that put the run into the board's\n"
         "logon sequence after the screen is shown, and a wrapper script for that: it\n"
         "goes to the record's directory, exports the settings this environment gives,\n"
         "hands the node's drop file on and starts vellamorinth. Changes nothing.\n";
}

int HookCommand(const Options&, const Context& context) {
  const host::BoardSettings& settings = context.board;
  const host::BoardFamilyRow& row = host::FamilyRow(settings.board);
  std::string record = InWorkingDirectory(kConfigFileName);
  std::string directory = record.substr(0, record.rfind('/'));
  bool drop_file = HasSetting("VELLAMORINTH_DROP_FILE");

  std::string out =
      "For " + std::string(row.title) + " (VELLAMORINTH_BOARD=" + std::string(row.name) + "):\n";
  out += Step("  display directory  ", row.display_directory);
  out += Step("  hello name         ", row.hello_name);
  out +=
      Step("  format             ",
           std::string(host::DisplayFormatName(settings.display_format)) + " (." +
               host::NewDisplayName(row, "", host::DisplayExtension(settings)).substr(1) + ")" +
               (row.utf8_twin.empty() ? "" : ", and a UTF-8 twin ." + std::string(row.utf8_twin)));
  out +=
      Step("  VELLAMORINTH_SHOW  ", std::string(host::ShowWayName(settings.show)) + "; " +
                                        std::string(row.name) + " suits " + std::string(row.suits));
  if (!row.pre_login.empty())
    out += Step("  never use          ", WordList(row.pre_login, ", ") +
                                             ": shown before login, to every connection, bots "
                                             "included");
  out += "\nSteps:\n";
  out +=
      "  1. Save the wrapper below as an executable file, such as /srv/bbs/bin/lucky\n"
      "     (chmod 755 it).\n";
  out += Step("  2. ", "Hook it in: " + std::string(row.hook) + ".");
  if (drop_file) {
    out +=
        row.hook_arguments.empty()
            ? "     Have the board pass the node's drop file's path as its first argument\n"
              "     (or set VELLAMORINTH_DROP_FILE, with {node}, in vellamorinth.conf).\n"
            : "     Its command line: /srv/bbs/bin/lucky " + std::string(row.hook_arguments) + "\n";
  }
  out += "  3. Run vellamorinth-sysop check: it says which file the board will show.\n";

  out += "\n#!/bin/sh\n";
  out += "# The call counter, run by the board once a call, after the hello screens.\n";
  // A control byte would act on the terminal, and on the script's reader:
  // such a value is left to be typed by hand.
  auto plain = [](std::string_view text) { return VisibleHost(text) == text; };
  out += plain(directory) ? "cd " + ShellQuoted(directory) + " || exit 0\n"
                          : "cd /the/record/directory || exit 0  # its name holds control bytes\n";
  for (const host::GivenSetting& given : settings.given) {
    if (given.source.kind != host::SettingSource::kEnvironment || !given.problem.empty()) continue;
    out += plain(given.value) ? "export " + given.name + "=" + ShellQuoted(given.value) + "\n"
                              : "# " + given.name + ": its value holds control bytes\n";
  }
  if (drop_file) {
    out += "[ -n \"${1:-}\" ] && export VELLAMORINTH_DROP_FILE=\"$1\"\n";
    if (HasSetting("VELLAMORINTH_NODE"))
      out += "[ -n \"${2:-}\" ] && export VELLAMORINTH_NODE=\"$2\"\n";
  }
  out += "exec vellamorinth\n";
  context.print.Out(out);
  return 0;
}

}  // namespace vella::sysop
