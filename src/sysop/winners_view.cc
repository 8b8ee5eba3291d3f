#include "sysop/winners_view.h"

#include "host/drop_file.h"
#include "sysop/commands.h"
#include "sysop/record_access.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonHost(text); }

}  // namespace

WinnersRead ReadWinnersHere() {
  WinnersRead read;
  read.path = InWorkingDirectory(kWinnersFileName);
  read.winners = ReadWinners("", kWinnersLimit, read.unreadable, read.problem);
  return read;
}

std::string WinnerText(const Winner& winner) {
  std::string text =
      "call " + std::to_string(winner.call) + " at " + VisibleHost(winner.time) + ": ";
  if (winner.real_name.empty()) return text + "caller unknown";
  return text + host::CallerText(
                    {.real_name = winner.real_name, .alias = winner.alias, .node = winner.node});
}

std::string WinnerJson(const Winner& winner) {
  return "{\"time\": " + JsonHost(winner.time) + ", \"call\": " + std::to_string(winner.call) +
         ", \"board\": " + JsonOrNull(winner.board) +
         ", \"real_name\": " + JsonOrNull(winner.real_name) +
         ", \"alias\": " + JsonOrNull(winner.alias) +
         ", \"node\": " + (winner.node ? std::to_string(*winner.node) : "null") + "}";
}

int WinnersCommand(const Options& options, const Context& context) {
  const Printer& print = context.print;
  WinnersRead read = ReadWinnersHere();
  if (!read.problem.empty()) {
    print.Say(read.problem);
    return 1;
  }
  if (read.unreadable > 0)
    print.Say("warning: " + std::to_string(read.unreadable) + " line" +
              (read.unreadable == 1 ? "" : "s") + " of " + VisibleHost(read.path) +
              " of another form passed over");
  std::vector<Winner> winners = read.winners.value_or(std::vector<Winner>{});
  if (options.json) {
    std::string json = "{\n  \"history\": " + JsonHost(read.path) + ",\n  \"winners\": [";
    for (size_t i = winners.size(); i-- > 0;)
      json += std::string(i + 1 == winners.size() ? "\n" : ",\n") + "    " + WinnerJson(winners[i]);
    json += winners.empty() ? "],\n" : "\n  ],\n";
    json += "  \"unreadable_lines\": " + std::to_string(read.unreadable) + "\n}\n";
    print.Json(json);
    return 0;
  }
  if (!read.winners) {
    print.Out("no winners recorded: " + VisibleHost(read.path) +
              " is made by the first lucky call while VELLAMORINTH_DROP_FILE is set\n");
    return 0;
  }
  std::string out;
  for (size_t i = winners.size(); i-- > 0;) out += WinnerText(winners[i]) + "\n";
  print.Out(out);
  return 0;
}

std::string WinnersHelp() {
  return "Lists the winners' history, vellamorinth-winners.tsv beside the record, newest\n"
         "first: each lucky call's number, its local time and its caller as the board's\n"
         "drop file named them (VELLAMORINTH_DROP_FILE), or \"caller unknown\" when the\n"
         "drop file could not be used. The lucky call's run appends the line under the\n"
         "record's lock.\n"
         "\n"
         "--json prints one JSON object with the keys history (the file's path),\n"
         "winners (newest first, objects with the keys time, call, board, real_name,\n"
         "alias and node, null where unknown) and unreadable_lines (lines of another\n"
         "form, passed over).\n"
         "\n"
         "Exit status 1 when the history cannot be read (not a regular file, larger\n"
         "than 16 MiB); no history yet is no fault.\n";
}

}  // namespace vella::sysop
