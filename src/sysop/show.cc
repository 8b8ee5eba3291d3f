#include "sysop/show.h"

#include <sys/stat.h>

#include <algorithm>

#include "host/dos_path.h"
#include "host/failure.h"
#include "host/place.h"
#include "screen/display_file.h"
#include "screen/kept_screen.h"
#include "sysop/board_listing.h"
#include "sysop/file_system_report.h"
#include "sysop/winners_view.h"
#include "text/blanks.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

std::optional<std::string_view> TextOf(std::span<const char> field) {
  return FieldText(std::string_view(field.data(), field.size()));
}

std::string Shown(std::span<const char> field) {
  std::optional<std::string_view> text = TextOf(field);
  if (!text) return "(zero bytes: never set)";
  std::string shown = "\"";
  shown.append(VisibleCp437(*text)).append("\"");
  return shown;
}

std::string ShownField(const ConfigRecord& record, const RecordField& field, size_t index) {
  if (field.kind == FieldKind::kNumber) return std::to_string(record.*field.number);
  return Shown(field.Text(record, index));
}

std::string JsonField(const ConfigRecord& record, const RecordField& field, size_t index) {
  if (field.kind == FieldKind::kNumber) return std::to_string(record.*field.number);
  std::optional<std::string_view> text = TextOf(field.Text(record, index));
  return text ? JsonCp437(*text) : "null";
}

std::string Line(std::string_view label, const std::string& value) {
  std::string out(label);
  out += ':';
  out.resize(std::max(out.size() + 1, size_t{22}), ' ');
  return out + value + "\n";
}

std::string Calls(int64_t count) {
  return std::to_string(count) + (count == 1 ? " call" : " calls");
}

// The history's newest line; none without one.
std::optional<Winner> LastWinner(const WinnersRead& read) {
  if (!read.winners || read.winners->empty()) return std::nullopt;
  return read.winners->back();
}

}  // namespace

std::string_view CycleStateName(CycleState state) {
  switch (state) {
    case CycleState::kCounting:
      return "counting";
    case CycleState::kScreenDue:
      return "screen_due";
    case CycleState::kScreenUp:
      return "screen_up";
    case CycleState::kLuckyCallPassed:
      return "lucky_call_passed";
  }
  return "";
}

std::string CycleInWords(const ConfigRecord& record) {
  Cycle cycle = CycleOf(record);
  switch (cycle.state) {
    case CycleState::kCounting:
      return "the winning screen is written " + Calls(*cycle.calls_until_winning_screen) +
             " from now; the lucky caller is " + Calls(*cycle.calls_until_lucky_call) + " away";
    case CycleState::kScreenDue:
      return "the next call writes the winning screen; the lucky caller is 2 calls away";
    case CycleState::kScreenUp:
      return "the winning screen is up; the next call is the lucky one, and removes it";
    case CycleState::kLuckyCallPassed:
      break;
  }
  return "the lucky call is not ahead of the count: no caller wins until the count wraps past "
         "2147483647";
}

DisplayFileInfo LocateDisplayFile(const ConfigRecord& record, const host::BoardSettings& board) {
  DisplayFileInfo info;
  if (!TextOf(record.DisplayDir.bytes())) {
    info.problem = "the display directory was never set";
    return info;
  }
  if (!TextOf(record.HelloName.bytes())) {
    info.problem = "the hello name was never set";
    return info;
  }
  try {
    info.dos = DisplayFilePath(record, host::DisplayExtension(board));
    info.path = host::HostPath(*info.dos);
    struct stat status {};
    info.exists = lstat(info.path->c_str(), &status) == 0;
  } catch (const Failure& failure) {
    info.problem = failure.what();
  }
  return info;
}

std::string ShowText(const ConfigRecord& record, const std::string& record_file,
                     const host::BoardSettings& board) {
  std::string out;
  out += Line("Record file", VisibleHost(record_file));
  if (std::optional<FileSystemHere> here = FileSystemOf(record_file))
    out += Line("Record file system", Described(*here));
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) out += Line(field.label, ShownField(record, field, 0));
  }
  DisplayFileInfo info = LocateDisplayFile(record, board);
  out += Line("Display file (DOS)",
              info.dos ? VisibleCp437(*info.dos) : "none: " + VisibleHost(info.problem));
  if (info.dos) {
    out += Line("Display file here",
                info.path
                    ? VisibleHost(*info.path) + (info.exists ? " (exists now)" : " (not there now)")
                    : "cannot be mapped: " + VisibleHost(info.problem));
    if (info.path)
      if (std::optional<FileSystemHere> here = FileSystemOf(host::ParentDirectory(*info.path)))
        out += Line("Display file system", Described(*here));
  }
  std::vector<KeptScreen> kept = KeptScreens();
  for (const KeptScreen& copy : kept)
    out += Line("Kept screen", VisibleHost(KeptScreenPath(copy)) +
                                   " (the board's own, until the lucky call puts it back)");
  if (kept.empty()) out += Line("Kept screen", "none");
  out += Line("Cycle", CycleInWords(record));
  if (board.lucky_every > 0)
    out += Line("Next lucky call", "each lucky call moves it on " + Calls(board.lucky_every) +
                                       " (VELLAMORINTH_LUCKY_EVERY)");
  WinnersRead winners = ReadWinnersHere();
  if (std::optional<Winner> last = LastWinner(winners)) {
    out += Line("Last winner", WinnerText(*last));
  } else if (!winners.problem.empty()) {
    out += Line("Last winner", "unknown: " + VisibleHost(winners.problem));
  } else if (!board.drop_file.empty()) {
    out += Line("Last winner", "none recorded yet");
  }
  // Rows of several, each under its number.
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) continue;
    out += std::string(field.label) + ":\n";
    for (size_t k = 0; k < field.count; ++k)
      out += "  " + std::to_string(k + 1) + "  " + ShownField(record, field, k) + "\n";
  }
  return out + BoardSettingsText(board);
}

std::string ShowJson(const ConfigRecord& record, const std::string& record_file,
                     const host::BoardSettings& board) {
  DisplayFileInfo info = LocateDisplayFile(record, board);
  Cycle cycle = CycleOf(record);
  auto key = [](std::string_view name) { return "  \"" + std::string(name) + "\": "; };
  auto number = [](std::optional<int64_t> n) { return n ? std::to_string(*n) : "null"; };
  std::string out = "{\n";
  out += key("record_file") + JsonHost(record_file) + ",\n";
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) {
      out += key(field.json_key) + JsonField(record, field, 0) + ",\n";
      continue;
    }
    out += key(field.json_key) + "[\n";
    for (size_t k = 0; k < field.count; ++k)
      out += "    " + JsonField(record, field, k) + (k + 1 < field.count ? ",\n" : "\n");
    out += "  ],\n";
  }
  out += key("display_file_dos") + (info.dos ? JsonCp437(*info.dos) : "null") + ",\n";
  out += key("display_file_path") + (info.path ? JsonHost(*info.path) : "null") + ",\n";
  out += key("display_file_problem") + (info.path ? "null" : JsonHost(info.problem)) + ",\n";
  out += key("display_file_exists") + (info.exists ? "true" : "false") + ",\n";
  out += key("kept_screens") + "[";
  std::vector<KeptScreen> kept = KeptScreens();
  for (size_t k = 0; k < kept.size(); ++k)
    out += std::string(k == 0 ? "" : ", ") + JsonHost(KeptScreenPath(kept[k]));
  out += "],\n";
  out += key("state") + Quoted(CycleStateName(cycle.state)) + ",\n";
  out += key("calls_until_winning_screen") + number(cycle.calls_until_winning_screen) + ",\n";
  out += key("calls_until_lucky_call") + number(cycle.calls_until_lucky_call) + ",\n";
  out += key("lucky_every") +
         (board.lucky_every > 0 ? std::to_string(board.lucky_every) : std::string("null")) + ",\n";
  std::optional<Winner> last = LastWinner(ReadWinnersHere());
  out += key("last_winner") + (last ? WinnerJson(*last) : "null") + ",\n";
  return out + BoardSettingsJson(board) + "}\n";
}

}  // namespace vella::sysop
