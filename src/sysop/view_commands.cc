// The commands that look and change nothing: show, check and preview.
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "console/console.h"
#include "host/display_format.h"
#include "host/replace_file.h"
#include "host/terminal.h"
#include "screen/display_codes.h"
#include "screen/winning_screen.h"
#include "sysop/ansilove.h"
#include "sysop/check.h"
#include "sysop/commands.h"
#include "sysop/png.h"
#include "sysop/preview.h"
#include "sysop/record_access.h"
#include "sysop/show.h"
#include "sysop/usage_error.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

// Drawn as every run draws its screen, on a terminal that shows colour:
// clipped to a smaller window, painted where the terminal would show its own
// background.
void ShowOnTerminal(const DisplayTokens& tokens, const host::TerminalProfile& profile) {
  host::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO, profile);
  Console console(terminal);
  ConsoleScope scope(console);
  DrawDisplayTokens(tokens);
  console.Finish();
  terminal.Write("\x1b[0m");  // the shell's prompt in the terminal's own colours again
}

}  // namespace

int ShowCommand(const Options& options, const Context& context) {
  const Printer& print = context.print;
  RecordRead read = ReadRecordFile();
  std::string record_file = InWorkingDirectory(read.name);
  if (options.json) {
    print.Json(ShowJson(read.record, record_file, context.board));
  } else {
    print.Out(ShowText(read.record, record_file, context.board));
  }
  return 0;
}

int CheckCommand(const Options& options, const Context& context) {
  const Printer& print = context.print;
  std::vector<Finding> findings = CheckBoard(context.board);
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

int PreviewCommand(const Options& options, const Context& context) {
  const Printer& print = context.print;
  if (options.raw && options.png) throw UsageError("--raw and --png do not go together");
  DisplayFormat format = context.board.display_format;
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
    ShowOnTerminal(shown, print.profile());
  } else {
    print.Out(PreviewText(shown));
  }
  return 0;
}

}  // namespace vella::sysop
